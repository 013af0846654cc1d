#language BasicScript
' Routines with ByVal and ByRef parameters, a Select Case, texts joined with & and Variant
' arithmetic that mixes Integers and Doubles, 1,000,000 passes.
Function Weight(ByVal k)
  Select Case k Mod 4
  Case 0: Return k * 2
  Case 1: Return k + 0.5
  Case 2: Return k - 3
  Case Else: Return k / 4
  End Select
End Function

Sub Accumulate(ByRef total, ByVal amount, ByRef tag)
  total = total + amount
  If amount > 1000 Then
    tag = "big"
  Else
    tag = "small"
  End If
End Sub

Dim i, count, total, tag, text, n
count = 1000000
total = 0
n = 0
tag = ""
For i = 1 To count
  Accumulate(total, Weight(i), tag)
  If i Mod 1000 = 0 Then
    text = "n" & i & ":" & tag
    n = n + Length(text)
  End If
Next
ShowMessage(total)
ShowMessage(n)
ShowMessage(text)
