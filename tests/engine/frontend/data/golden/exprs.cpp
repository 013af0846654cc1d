// C++Script golden input exercising operator precedence, string escapes, is, and chained calls.
int a, b; bool c; String s;
{
  a = -a * (b + 1) << 2 >> 1 ^ 0x7FFFFFFF;
  c = a != b || a >= b && !c;
  c = a is TObject;
  s = "x\"y" + "\x41\\";
  a = a div 2 % 3;
  b = f(a)[1].g(b, c).h;
  a = &b;
}
