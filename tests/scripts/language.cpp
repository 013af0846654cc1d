// The C++Script language checked by itself: each Check names what it expects.
int failures;

// Counts each failure in the global failures and shows its message; a failed check does not stop
// the script.
void Check(bool ok; string what)
{
  if (!ok)
  {
    failures = failures + 1;
    ShowMessage("check failed: " + what);
  }
}

int Twice(int n) { return n * 2; }

int Fib(int n)
{
  if (n < 2) return n;
  return Fib(n - 1) + Fib(n - 2);
}

int i, s, a[3];
string t;
bool caught;
{
  Check(2 + 3 * 4 == 14, "multiplication binds tighter than addition");
  Check(7 % 3 == 1, "% is the remainder");
  Check((1 < 2) && !(2 < 1), "comparisons and Boolean operators");
  Check(1 < 2 && 3 < 4, "&& binds looser than comparisons");

  s = 0;
  for (i = 1; i <= 10; i++) s = s + i;
  Check(s == 55, "for sums 1..10");
  i = 0;
  while (i < 5) i++;
  Check(i == 5, "while runs until false");
  i = 0;
  do { i = i + 2; } while (i < 7);
  Check(i == 8, "do runs at least once");
  s = 0;
  for (i = 1; i <= 10; i++)
  {
    if (i == 3) continue;
    if (i == 6) break;
    s += i;
  }
  // The passes add 1, 2, 4 and 5, giving 12.
  Check(s == 12, "continue skips a pass and break ends the loop");

  switch (4)
  {
    case 1: s = 1;
    // Value 4 matches this list and s stays 34, so a case does not fall through into default.
    case 3, 4: s = 34;
    default: s = 0;
  }
  Check(s == 34, "switch selects a listed value");

  Check(Twice(21) == 42, "a function returns its value");
  Check(Fib(15) == 610, "recursion");

  // The elements hold 1, 4 and 9.
  for (i = 0; i < 3; i++) a[i] = (i + 1) * (i + 1);
  Check(a[0] + a[1] + a[2] == 14, "array elements");

  t = "abc" + "def";
  Check(Length(t) == 6, "Length");
  // Positions count from 1: three characters from position 2 of "abcdef".
  Check(Copy(t, 2, 3) == "bcd", "Copy");
  s = 10; s += 5; s -= 3; s *= 2;
  Check(s == 24, "compound assignments");

  caught = false;
  try { i = StrToInt("no number"); } except { caught = true; }
  Check(caught, "except takes a run-time error");

  // One exception at the end reports the total number of failed checks.
  if (failures > 0) RaiseException(IntToStr(failures) + " checks failed");
}
