#include "QxCommon/gui/PlainToolTipU.h"

QString PlainToolTipText(const QString& Text)
{
    if (Text.isEmpty())
        return Text;
    QString t = Text;
    // Texts join their lines with CR LF, or LF CR (the operator messages' hints), or either alone.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\n\r"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return QStringLiteral("<p style='white-space:pre-wrap'>") + t.toHtmlEscaped() + QStringLiteral("</p>");
}
