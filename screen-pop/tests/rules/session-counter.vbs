' Counts the pops of the session; the first read gives an empty text, which "+ 1" cannot add.
' pops: 2
' expect: popCount=2 Long
' expect: firstError=13 Long
Function Vistrel()
  Dim n
  n = SessionParams.GetParamByName("popCount")
  On Error Resume Next
  n = n + 1
  If Err.Number <> 0 Then
    SessionParams.SetParamByName "firstError", CLng(Err.Number)
    n = 1
  End If
  On Error GoTo 0
  SessionParams.SetParamByName "popCount", CLng(n)
End Function
