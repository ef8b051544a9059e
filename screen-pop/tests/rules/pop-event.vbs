' Chooses the screen by the pop's event.
' in: popEvent=Ring
' expect: screen=incoming String
Sub Vistrel()
  Dim screen
  Select Case LCase(Params.ParamByName("popEvent"))
    Case "ring", "answer"
      screen = "incoming"
    Case "hangup" : screen = "wrapup"
    Case Else
      screen = "none"
  End Select
  SessionParams.SetParamByName "screen", screen
End Sub
