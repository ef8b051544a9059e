' Helpers that hand their results back through their arguments.
' in: first=  anna 
' in: last=berg
' expect: fullName=Anna Berg String
Sub Capitalise(s)
  s = UCase(Left(s, 1)) & LCase(Mid(s, 2))
End Sub
Sub Tidy(ByRef s)
  s = Trim(s)
  Capitalise s
End Sub
Function Vistrel()
  Dim a, b
  a = Params.ParamByName("first")
  b = Params.ParamByName("last")
  Tidy a
  Tidy b
  SessionParams.SetParamByName "fullName", a & " " & b
End Function
