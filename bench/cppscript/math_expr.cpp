#language C++Script
// One expression of eleven standard numeric functions, 300,000 times.
int i, count;
double x, s;
{
  count = 300000;
  s = 0;
  for (i = 1; i <= count; i++)
  {
    x = (i + 0.25) * 0.001;
    s = s + Sqrt(x) + Exp(-x / 100) + Ln(x) + Abs(Sin(x)) * Cos(x) + ArcTan(x) + Frac(x) +
        Int(x) + Round(x) + Trunc(x);
  }
  ShowMessage(s);
}
