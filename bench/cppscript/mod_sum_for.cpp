#language C++Script
// s = s + i % 7 over 10,000,000 passes of a three-part for loop.
int i, s;
{
  s = 0;
  for (i = 1; i <= 10000000; i++) s = s + i % 7;
  ShowMessage(s);
}
