/*
 * C++Script golden input covering include, define, initialized and two-index array declarations,
 * routines with default and by-reference parameters, and every statement form the main block uses:
 * loops, switch, try blocks, compound assignments and return.
 */
#include "unit1.cpp"
#define LIMIT 10
int x = 5, y[3, 2];
String s = "a\tb\n";
bool flag;

// A declaration group with a bare b after a comma, and a by-reference parameter with a default
// value.
int add(int a, b; float &c = 2.5)
{
  return a + b;
}

void nothing() { }

{
  x = y[1, 0] == 1 && x < 2 || !flag;
  x += 2; x -= 1; x *= 3; x /= 4;
  x++; x--;
  for (int i = 0; i < LIMIT; i++) { add(i, 1); }
  for (; x > 0; ) x--;
  while (x != 0) { x = x % 3 ^ 1 << 2 >> 1; }
  do { x = x - 1; } while (x > 0);
  if (x >= 1) s = "yes"; else s = "no";
  switch (x) { case 1: x = 2; case 2, 3: { x = 3; } default: x = 0; }
  try { delete obj; } finally { obj = new TObject; }
  try { x = 1; } except { x = 0x1F; }
  ;
  return;
}
