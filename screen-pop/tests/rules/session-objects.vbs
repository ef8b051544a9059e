' Keeps its look-ups in the session: the first pop makes them, the next uses them through what
' the session gives back, members and items chained, and through the groups of a match.
' in: phone=+46 (0)8-123 45 67
' pops: 2
' expect: team=Support String
' expect: teamCount=2 Long
' expect: groups=2 Long
' expect: country=46 String
' expect: prefix=0 String
Function Vistrel()
  Dim teams, re, m
  If Not IsObject(GetParamByName("teams")) Then
    Set teams = CreateObject("Scripting.Dictionary")
    teams.Add "11", "Sales"
    teams.Add "12", "Support"
    SetParamByName "teams", teams
    Set re = New RegExp
    re.Pattern = "^\+(\d{2})\s*\((\d)\)"
    SessionParams.SetParamByName "phoneForm", re
    Exit Function
  End If
  SessionParams.SetParamByName "team", GetParamByName("teams")("12")
  SessionParams.SetParamByName "teamCount", SessionParams.GetParamByName("teams").Count
  Set m = GetParamByName("phoneForm").Execute(Params.ParamByName("phone"))(0)
  SessionParams.SetParamByName "groups", m.SubMatches.Count
  SessionParams.SetParamByName "country", m.SubMatches(0)
  SessionParams.SetParamByName "prefix", GetParamByName("phoneForm").Execute(ParamByName("phone")).Item(0).SubMatches.Item(1)
End Function
