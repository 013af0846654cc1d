#language BasicScript
Function Square(x)
  Return x * x
End Function

Dim s, i
s = 0
For i = 1 To 10
  s = s + Square(i)
Next
ShowMessage("Sum of the squares of 1..10 = " & s)
