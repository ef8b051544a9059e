#pragma once
// Reads a date-time out of a text by a pattern in the classic date-time format letters, the
// inverse of FormatDateTime. Refusals raise EConvertError with the position of the mismatch.

#include "QxCommon/SysUtilsU.h"

#include <QString>

// ScanDateTimeEx(Pattern, S, FormatSettings(), 1).
TDateTime ScanDateTime(const QString& Pattern, const QString& S);
// Scans S from StartPos (1-based) against Pattern using the given settings.
TDateTime ScanDateTimeEx(const QString& Pattern, const QString& S, const TFormatSettings& Settings,
                         int StartPos);
