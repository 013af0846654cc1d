#language BasicScript
' Square roots by Newton's iteration for 1..100,000, then the integral of 1 / (1 + x * x)
' over 0..10 by Simpson's rule on 1,000,000 intervals.
Function NewtonSqrt(a)
  Dim x, prev
  x = a
  Do
    prev = x
    x = (x + a / x) / 2
  Loop Until Abs(x - prev) < 0.000000001
  Return x
End Function

Function F(x)
  Return 1 / (1 + x * x)
End Function

Function Simpson(a, b, n)
  Dim h, s, k
  h = (b - a) / n
  s = F(a) + F(b)
  For k = 1 To n - 1 Step 2
    s = s + 4 * F(a + k * h)
  Next
  For k = 2 To n - 2 Step 2
    s = s + 2 * F(a + k * h)
  Next
  Return s * h / 3
End Function

Dim i, count, total
count = 100000
total = 0
For i = 1 To count
  total = total + NewtonSqrt(i)
Next
ShowMessage(total)
ShowMessage(Simpson(0, 10, count * 10))
