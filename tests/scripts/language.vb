' The BasicScript language checked by itself: each Check names what it expects.
Dim failures
failures = 0

Sub Check(ok, what)
  If Not ok Then
    failures = failures + 1
    ShowMessage("check failed: " & what)
  End If
End Sub

Function Twice(a)
  Return a * 2
End Function

Check(2 + 3 * 4 = 14, "multiplication binds tighter than addition")
Check(Twice(21) = 42, "a function returns its value")
Check(1 < 2 And 3 < 4, "And binds looser than comparisons")

Dim s, i
s = 0
For i = 1 To 10
  s = s + i
Next
Check(s = 55, "For sums 1..10")
s = 0
For i = 1 To 2 Step 0.5
  s = s + i
Next
Check(s = 4.5, "Step passes halves")
s = ""
For i = 3 To 1 Step -1
  s = s & i
Next
Check(s = "321", "a negative Step counts down")

Dim r
Select Case 4
Case 1: r = 1
Case 3, 4: r = 34
Case Else: r = 0
End Select
Check(r = 34, "Select Case picks a listed value")

Check(1 & 2 = "12", "& joins both sides as text")

Dim caught
caught = False
Try
  r = 1 \ 0
Catch
  caught = True
End Try
Check(caught, "Catch takes a run-time error")

If failures > 0 Then
  RaiseException(failures & " checks failed")
End If
