' Dates of the contact: the callback day a month on, the weekday, the days between.
' in: created=2024-01-31
' expect: callback=2024-2-29 String
' expect: weekday=4 Integer
' expect: days=29 Long
Function Vistrel()
  Dim d, c
  d = CDate(Params.ParamByName("created"))
  c = DateAdd("m", 1, d)
  SessionParams.SetParamByName "callback", Year(c) & "-" & Month(c) & "-" & Day(c)
  SessionParams.SetParamByName "weekday", Weekday(d)
  SessionParams.SetParamByName "days", DateDiff("d", d, c)
End Function
