/*
 * Holds what books, folders and entries share: their base constructor, a default that permits
 * moves, and the helpers that supply the server connection and the agent's name.
 */
#include "agent/model/QxPhonebookObjectU.h"

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/AppSrvConnU.h"

#include "QxCommon/QxExceptionU.h"

TQxPhonebookObject::TQxPhonebookObject(const QString& GuiName, int PhonebookId, TQxPhonebookObject* AParent)
    : TQxObject(QString(), GuiName, nullptr, GuiName, true), FParent(AParent), FPhonebookId(PhonebookId)
{
}

bool TQxPhonebookObject::IsLegalMove(const TQxPhonebookObject*) const { return true; }

TAppSrvConn& PhonebookConn()
{
    // A missing connection becomes an exception, so callers can use the reference without a test.
    TAppSrvConn* conn = AppSrvConn();
    if (!conn)
        throw EQxException(QStringLiteral("QxPhonebookObjectU"), QStringLiteral("PhonebookConn"),
                           QStringLiteral("No application-server connection"));
    return *conn;
}

QString PhonebookUser() { return SessionUserName(); }
