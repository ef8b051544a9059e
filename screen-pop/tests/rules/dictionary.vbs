' Maps queue numbers to team names with a dictionary; a bare ParamByName reads the contact.
' in: queue=12
' expect: team=Support String
' expect: known=True Boolean
Function Vistrel()
  Dim teams, q
  Set teams = CreateObject("Scripting.Dictionary")
  teams.Add "11", "Sales"
  teams.Add "12", "Support"
  q = ParamByName("queue")
  SessionParams.SetParamByName "known", teams.Exists(q)
  If teams.Exists(q) Then SessionParams.SetParamByName "team", teams(q)
  If ParamByName("queue") = 12 Then SessionParams.SetParamByName "numeric", True
End Function
