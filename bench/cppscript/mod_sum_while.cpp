#language C++Script
// s = s + i % 7 over 10,000,000 passes of a while loop.
int i, s;
{
  s = 0;
  i = 1;
  while (i <= 10000000)
  {
    s = s + i % 7;
    i++;
  }
  ShowMessage(s);
}
