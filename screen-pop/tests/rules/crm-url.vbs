' Builds the CRM link of the contact, the customer's name escaped.
' in: contactId=C 42
' in: name=Åsa & Co
' expect: url=https://crm.example/contact?id=C%2042&name=%C5sa%20%26%20Co String
Function Vistrel()
  Dim url
  url = "https://crm.example/contact?id=" & Escape(Params.ParamByName("contactId")) _
      & "&name=" & Escape(Params.ParamByName("name"))
  SessionParams.SetParamByName "url", url
End Function
