#include "QxCommon/ErrorCodesU.h"

QString GetSPErrorText(const QString& SPName, int ErrCode)
{
    (void)SPName;
    (void)ErrCode;
    return QString();
}

void RegisterSPErrorTexts(const QString& SPName, const QStringList& Texts)
{
    (void)SPName;
    (void)Texts;
}

void RegisterSPErrorTextsForAll(const QStringList& SPNames, const QStringList& Texts)
{
    for (const QString& n : SPNames)
        RegisterSPErrorTexts(n, Texts);
}
