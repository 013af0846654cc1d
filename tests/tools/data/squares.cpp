int s, i;
int sq(int x) { return x * x; }
{
  for (i = 1; i <= 3; i++) s += sq(i);
}
