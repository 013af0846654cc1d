#language C++Script
// Format of an Integer, a Double and a text, 100,000 times; the lengths of the texts summed.
int i, count, total;
string s;
{
  count = 100000;
  total = 0;
  for (i = 1; i <= count; i++)
  {
    s = Format("%d: %.3f %s", [i, i / 7, "x"]);
    total = total + Length(s);
  }
  ShowMessage(total);
  ShowMessage(s);
}
