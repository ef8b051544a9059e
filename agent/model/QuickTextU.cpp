/*
 * Builds the session user's quick texts in memory from two database queries, one for the texts and
 * one for their macros. Each row becomes an object through a CreateFromCDS factory, and ownership
 * then passes from the unique_ptr to the list the object is added to. Macros find their text by
 * its name, so the texts must be loaded first. Each loader handles its own database error, so a
 * failure in one does not stop the other.
 */
#include "agent/model/QuickTextU.h"

#include "QxCommon/LogU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

TQuickTextMacro::TQuickTextMacro(const QString& Name, const QString& Position, const QString& MacroType)
    : TQxObject(Name, Position, nullptr, QString(), false), FMacroType(MacroType)
{
}

std::unique_ptr<TQuickTextMacro> TQuickTextMacro::CreateFromCDS(appserver::TClientDataSet& CDS)
{
    // The position is read as a number but kept as text: position 3 becomes the database name "3",
    // which is also the key in the text's macro list.
    return std::unique_ptr<TQuickTextMacro>(new TQuickTextMacro(
        CDS.FieldByName(QStringLiteral("macro_name")).AsString(),
        QString::number(CDS.FieldByName(QStringLiteral("position")).AsInteger()),
        CDS.FieldByName(QStringLiteral("macro_type")).AsString()));
}

TQuickTextMacroList::TQuickTextMacroList()
{
    SetOwnsObjects(true);
}

TQuickText::TQuickText(const QString& Name, const QString& Acronym, const QString& Text)
    : TQxObject(Text, Name, nullptr, Acronym, false)
{
}

TQuickText::~TQuickText() = default;

std::unique_ptr<TQuickText> TQuickText::CreateFromCDS(appserver::TClientDataSet& CDS)
{
    return std::unique_ptr<TQuickText>(new TQuickText(CDS.FieldByName(QStringLiteral("quicktext_name")).AsString(),
                                                      CDS.FieldByName(QStringLiteral("acronym")).AsString(),
                                                      CDS.FieldByName(QStringLiteral("quicktext")).AsString()));
}

TQuickTextList::TQuickTextList()
{
    SetSorted(true);
    SetDuplicates(dupAccept);
    SetOwnsObjects(true);
}

std::unique_ptr<TQuickTextList> TQuickTextList::CreateFromDb()
{
    auto list = std::make_unique<TQuickTextList>();
    list->LoadTexts();
    list->LoadMacros();
    return list;
}

void TQuickTextList::LoadTexts()
{
    // Only database exceptions stop here; any other leaves CreateFromDb, whose unique_ptr then
    // frees the partly filled list.
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsQuicktextGetByAgent;
        OpenCDS(cds, this, QStringLiteral("QuicktextGetByAgent"), QString(),
                {QStringLiteral("@agent_name"), SessionUserName()});
        for (; !cds.Eof(); cds.Next()) {
            TQuickText* text = TQuickText::CreateFromCDS(cds).release();
            AddObject(text->Acronym(), text);
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), QStringLiteral("QuicktextGetByAgent"), QStringLiteral("Failed to get QuickTexts"), e);
    }
}

void TQuickTextList::LoadMacros()
{
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsQuickTextGetMacroByAgent;
        OpenCDS(cds, this, QStringLiteral("QuickTextGetMacroByAgent"), QString(),
                {QStringLiteral("@agent_name"), SessionUserName()});
        for (; !cds.Eof(); cds.Next())
            AddToMacroList(cds.FieldByName(QStringLiteral("quicktext_name")).AsString(), TQuickTextMacro::CreateFromCDS(cds));
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), QStringLiteral("QuickTextGetMacroByAgent"),
                         QStringLiteral("Failed to get quick text macros"), e);
    }
}

// Scans from the front because the list is ordered by acronym, not by name. If two texts share a
// name, the first one gets all the macros.
void TQuickTextList::AddToMacroList(const QString& QuickTextName, std::unique_ptr<TQuickTextMacro> Macro)
{
    for (int i = 0; i < Count(); ++i) {
        if (QuickText(i)->DBName() == QuickTextName) {
            // Released only after a match; without one the unique_ptr still holds the macro and
            // destroys it on return.
            TQuickTextMacro* m = Macro.release();
            QuickText(i)->MacroList().AddObject(m->DBName(), m);
            return;
        }
    }
    Log(TLogType::Error, ClassName(), QStringLiteral("AddToMacroList"), QStringLiteral("Quicktext not found"),
        {QuickTextName});
}
