#language BasicScript
' Heapsort of 100,000 pseudo-random integers in a global array, by routines of While loops;
' then a count of the pairs out of order and a checksum of the sorted array.
Dim n, i, seed, bad, check
n = 100000
Dim a[100000]

Sub Sift(first, last)
  Dim root, child, t
  root = first
  While root * 2 + 1 <= last
    child = root * 2 + 1
    If child < last Then
      If a[child] < a[child + 1] Then child = child + 1
    End If
    If a[root] < a[child] Then
      t = a[root]
      a[root] = a[child]
      a[child] = t
      root = child
    Else
      root = last
    End If
  Wend
End Sub

Sub HeapSort(count)
  Dim first, last, t
  first = (count - 2) \ 2
  While first >= 0
    Sift(first, count - 1)
    first = first - 1
  Wend
  last = count - 1
  While last > 0
    t = a[last]
    a[last] = a[0]
    a[0] = t
    last = last - 1
    Sift(0, last)
  Wend
End Sub

seed = 1
For i = 0 To n - 1
  seed = (seed * 75 + 74) Mod 65537
  a[i] = seed
Next
HeapSort(n)
bad = 0
check = 0
For i = 1 To n - 1
  If a[i - 1] > a[i] Then bad = bad + 1
  check = (check + a[i] * (i Mod 7)) Mod 999983
Next
ShowMessage(bad)
ShowMessage(check)
