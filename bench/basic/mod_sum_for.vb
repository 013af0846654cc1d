#language BasicScript
' s = s + i Mod 7 over 10,000,000 passes of a For loop, both variables untyped.
Dim i, s
s = 0
For i = 1 To 10000000
  s = s + i Mod 7
Next
ShowMessage(s)
