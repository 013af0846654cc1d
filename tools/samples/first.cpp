/*
 * Adds the squares of 1 to 10 through Square and shows the total, 385.
 */
#language C++Script
int Square(int x) { return x * x; }

int i, s;
{
  s = 0;
  for (i = 1; i <= 10; i++) s = s + Square(i);
  ShowMessage("Sum of the squares of 1..10 = " + IntToStr(s));
}
