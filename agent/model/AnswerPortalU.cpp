/*
 * Loads the session user's answer portals and finds them by number. No handler surrounds the load,
 * so a database exception from LoadFromDB passes through CreateFromDB to the caller, and by then
 * the previous portals have already been freed.
 */
#include "agent/model/AnswerPortalU.h"

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

TAnswerPortal::TAnswerPortal(int Id, const QString& Name, const QString& Url)
    : TQxObject(QString(), QString::number(Id), nullptr, Name, false), FId(Id), FUrl(Url)
{
}

TAnswerPortalList::TAnswerPortalList()
{
    SetSorted(false);
    SetOwnsObjects(true);
}

std::unique_ptr<TAnswerPortalList> TAnswerPortalList::CreateFromDB()
{
    auto list = std::make_unique<TAnswerPortalList>();
    list->LoadFromDB();
    return list;
}

bool TAnswerPortalList::LoadFromDB()
{
    FreeObjects();
    appserver::TClientDataSet& cds = ModelDM().cdsAnswerPortalGetByCurrent;
    OpenCDS(cds, this, QStringLiteral("GetAnswerPortals"), QString(), {QStringLiteral("@active_user"), SessionUserName()});
    for (; !cds.Eof(); cds.Next()) {
        auto* portal = new TAnswerPortal(int(cds.FieldByName(QStringLiteral("portal_id")).AsInteger()),
                                         cds.FieldByName(QStringLiteral("gui_description")).AsString(),
                                         cds.FieldByName(QStringLiteral("url")).AsString());
        AddObject(portal->Name(), portal);
    }
    cds.Close();
    // False means the query gave no rows; it does not report an error.
    return Count() > 0;
}

// Blanks around the number are ignored: " 12 " looks for 12. Text that is no integer, such as
// "abc", looks for id 0 and gives -1 unless a portal has that id.
int TAnswerPortalList::IndexOfID(const QString& AnID) const
{
    bool ok = false;
    int id = AnID.trimmed().toInt(&ok);
    if (!ok)
        id = 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ID() == id)
            return i;
    return -1;
}
