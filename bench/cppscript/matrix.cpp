#language C++Script
// The product of two 200 x 200 matrices of Doubles filled from their indexes, and the sum of
// the product's elements: three nested three-part for loops over 2-D arrays.
int n, i, j, k, pass, passes;
double a[200, 200], b[200, 200], c[200, 200];
double s, sum;
{
  n = 200;
  passes = 1;
  for (i = 0; i < n; i++)
    for (j = 0; j < n; j++)
    {
      a[i, j] = (i + j) * 0.5;
      b[i, j] = (i - j) * 0.25;
    }
  for (pass = 1; pass <= passes; pass++)
    for (i = 0; i < n; i++)
      for (j = 0; j < n; j++)
      {
        s = 0;
        for (k = 0; k < n; k++) s = s + a[i, k] * b[k, j];
        c[i, j] = s;
      }
  sum = 0;
  for (i = 0; i < n; i++)
    for (j = 0; j < n; j++) sum = sum + c[i, j];
  ShowMessage(sum);
}
