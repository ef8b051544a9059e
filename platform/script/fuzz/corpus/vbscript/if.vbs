Dim a, b
a = 1 + 2 * 3
If a > 3 Then
  b = "x" & a
ElseIf a = 0 Then
  b = Empty
Else
  b = Null
End If
