Function F(n)
  If n <= 1 Then
    F = 1
  Else
    F = n * F(n - 1)
  End If
End Function
Sub Main()
  x = F(5)
  For i = 1 To 3 Step 1
    x = x Mod 7
  Next
End Sub
