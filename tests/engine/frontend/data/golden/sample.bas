Imports "unit1.bas"
Dim a As Integer = 5, b, arr[3] As String
' a comment line
REM another comment
Function Twice(ByVal x As Integer) As Integer
  Return x * 2
End Function
Sub Show(ByRef m)
  ShowMessage(m)
End Sub
If a > 1 And b = 2 Or Not a <> 3 Then
  a = a & "x"
ElseIf a < 0 Then
  b = 1 : a = 2
Else
  a = 3
End If
If a Then b = 1 : a = 2
For i = 1 To 10 Step 2
  a += i
Next
Do
  a = a - 1
Loop Until a <= 0
Do
  a = a + 1
Loop While a < 3
While a > 0
  a = a \ 2 Mod 3
Wend
Select Case a
  Case 1, 2 : b = 1
  Case Else : b = 0
End Select
Try
  a = 1 / 0
Catch
  a = 0
End Try
With o
  x = 1
End With
Set b = AddressOf Show
x = 1 + _
  2
