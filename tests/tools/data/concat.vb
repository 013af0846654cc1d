Dim s, i
s = ""
For i = 1 To 3
  s = s & i
Next
