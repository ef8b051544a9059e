' Cleans the caller's number for the CRM: digits only, national prefix, a country code from the
' number's own form.
' in: phone=+46 (0)8-123 45 67
' in: popEvent=answer
' expect: cleanPhone=081234567 String
' expect: country=46 String
' expect: digits=9 Long
Option Explicit

Function Vistrel()
  Dim raw, re, m, clean
  raw = Params.ParamByName("phone")
  Set re = New RegExp
  re.Pattern = "^\+(\d{2})\s*\(0\)"
  Set m = re.Execute(raw)
  If m.Count > 0 Then
    SessionParams.SetParamByName "country", m(0).SubMatches(0)
    raw = "0" & Mid(raw, InStr(raw, ")") + 1)
  End If
  re.Pattern = "[^0-9]"
  re.Global = True
  clean = re.Replace(raw, "")
  clean = Replace(clean, " ", "")
  SessionParams.SetParamByName "cleanPhone", clean
  SessionParams.SetParamByName "digits", Len(clean)
End Function
