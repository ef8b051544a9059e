' A mail program the machine may not have: the rule carries on without it.
' expect: outlook=429 Long
' expect: after=done String
Function Vistrel()
  On Error Resume Next
  Dim ol
  Set ol = CreateObject("Outlook.Application")
  SessionParams.SetParamByName "outlook", CLng(Err.Number)
  Err.Clear
  SessionParams.SetParamByName "after", "done"
End Function
