#pragma once
// A quick text with its macros filled in: "^" places numbered by their order take the value of the
// macro at that position; "\" writes the next character as it is.

#include <QString>

class TPerson;
class TQuickText;
class TQuickTextMacro;

// CurrentPerson: the person of "userInfo" macros (may be nullptr).
QString EvaluateQuickText(const TQuickText& Text, const TPerson* CurrentPerson);
// One macro's value; its name in upper case when nothing else is found.
QString EvaluateQuickTextMacro(const TQuickTextMacro& Macro, const TPerson* CurrentPerson);
// A person's value of a directory field key ("givenName", "sn", ...); empty for an unknown key.
QString PersonFieldValue(const TPerson& Person, const QString& Key);
