/*
 * Turns codes into display texts by scanning small constant tables and translating the text found
 * at the time of the call. Lookup reports a miss as a null string, and each public function then
 * chooses its own fallback: the code itself for agent states and co-browsing errors, an empty text
 * for call results and origins. The comparison is exact, so "Ready" does not match "ready".
 */
#include "QxCommon/DisplayTextsU.h"

#include <QCoreApplication>

namespace {

struct TCodeText {
    const char* Code;
    const char* Text;
};

// The tables hold plain literals that QT_TRANSLATE_NOOP only marks for extraction; the translation
// happens here, so a translator installed later still takes effect. The context must stay equal to
// the one in the macros, or no translation is found.
QString Tr(const char* text)
{
    return QCoreApplication::translate("DisplayTexts", text);
}

// The text of Code in Table, or null when the table does not hold it.
template <std::size_t N>
QString Lookup(const TCodeText (&Table)[N], const QString& Code)
{
    for (const auto& r : Table)
        if (Code == QLatin1String(r.Code))
            return Tr(r.Text);
    return QString();
}

const TCodeText AgentStateTexts[] = {
    {"ready", QT_TRANSLATE_NOOP("DisplayTexts", "Ready")},
    {"paused", QT_TRANSLATE_NOOP("DisplayTexts", "Paused")},
    {"onCall", QT_TRANSLATE_NOOP("DisplayTexts", "Call")},
    {"chat", QT_TRANSLATE_NOOP("DisplayTexts", "Chat")},
    {"email", QT_TRANSLATE_NOOP("DisplayTexts", "Email")},
    {"wrapup", QT_TRANSLATE_NOOP("DisplayTexts", "Wrap-up")},
    {"wrapupOutgoing", QT_TRANSLATE_NOOP("DisplayTexts", "Wrap-up")},
};

const TCodeText CallResultTexts[] = {
    {"noAnswer", QT_TRANSLATE_NOOP("DisplayTexts", "No answer")},
    {"queueTime", QT_TRANSLATE_NOOP("DisplayTexts", "Timeout")},
    {"busy", QT_TRANSLATE_NOOP("DisplayTexts", "Busy")},
    {"notLoggedIn", QT_TRANSLATE_NOOP("DisplayTexts", "Logged out")},
    {"routeFailed", QT_TRANSLATE_NOOP("DisplayTexts", "Call failed")},
    {"busyDirect", QT_TRANSLATE_NOOP("DisplayTexts", "Busy (directly)")},
};

const TCodeText CallOriginTexts[] = {
    {"forwarded", QT_TRANSLATE_NOOP("DisplayTexts", "Forwarded")},
    {"agent", QT_TRANSLATE_NOOP("DisplayTexts", "Vazad")},
    {"external", QT_TRANSLATE_NOOP("DisplayTexts", "External")},
    {"inquiry", QT_TRANSLATE_NOOP("DisplayTexts", "Enquiry")},
    {"recall", QT_TRANSLATE_NOOP("DisplayTexts", "Recall")},
};

const TCodeText CoBrowseErrorTexts[] = {
    {"browserNotSupported",
     QT_TRANSLATE_NOOP("DisplayTexts", "The web browser of the other part does not support co-browsing")},
};

} // namespace

QString AgentStateToText(const QString& Code)
{
    const QString text = Lookup(AgentStateTexts, Code);
    return text.isNull() ? Code : text;
}

QString CallResultToText(const QString& Code)
{
    const QString text = Lookup(CallResultTexts, Code);
    // Replaces the null string of a miss with one that is empty but not null.
    return text.isNull() ? QStringLiteral("") : text;
}

QString CallOriginToText(const QString& Origin, const QString& QueueKind)
{
    // Handled ahead of the table because the text depends on QueueKind as well; for other origins
    // QueueKind has no influence.
    if (Origin == QLatin1String("queue")) {
        if (QueueKind == QLatin1String("operatorInternal"))
            return Tr(QT_TRANSLATE_NOOP("DisplayTexts", "Internal"));
        return Tr(QT_TRANSLATE_NOOP("DisplayTexts", "From queue"));
    }
    const QString text = Lookup(CallOriginTexts, Origin);
    return text.isNull() ? QStringLiteral("") : text;
}

QString CoBrowseErrorToText(const QString& Code)
{
    const QString text = Lookup(CoBrowseErrorTexts, Code);
    return text.isNull() ? Code : text;
}
