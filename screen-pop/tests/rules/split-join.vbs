' Splits the skills list and joins it back sorted by hand, upper case.
' in: skills=sales;support;billing
' expect: skills=BILLING,SALES,SUPPORT String
' expect: skillCount=3 Long
Function Vistrel()
  Dim parts, i, j, t
  parts = Split(Params.ParamByName("skills"), ";")
  For i = 0 To UBound(parts) - 1
    For j = i + 1 To UBound(parts)
      If parts(j) < parts(i) Then t = parts(i) : parts(i) = parts(j) : parts(j) = t
    Next
  Next
  For i = LBound(parts) To UBound(parts) : parts(i) = UCase(parts(i)) : Next
  SessionParams.SetParamByName "skills", Join(parts, ",")
  SessionParams.SetParamByName "skillCount", UBound(parts) + 1
End Function
