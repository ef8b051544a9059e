On Error Resume Next
Dim arr()
ReDim arr(3)
arr(0) = "a"
ReDim Preserve arr(5)
For Each v In arr
  s = s & v
Next
Select Case Len(s)
  Case 1, 2
    t = UCase(s)
  Case Else
    t = Mid(s, 2, 1)
End Select
Do While i < 3
  i = i + 1
Loop
With Err
  .Clear
End With
Err.Raise 5
