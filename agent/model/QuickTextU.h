#pragma once
// The agent's quick texts (prepared answers with macros) as the session loads them. Evaluation,
// the window and the selector live with the writing aids (agent/gui/writing).

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

namespace appserver {
class TClientDataSet;
}

// One macro: value = its name, database name = its position in the text.
class TQuickTextMacro : public TQxObject {
public:
    static std::unique_ptr<TQuickTextMacro> CreateFromCDS(appserver::TClientDataSet& CDS);
    QString ClassName() const override { return QStringLiteral("TQuickTextMacro"); }
    QString MacroName() const { return Value(); }
    const QString& MacroType() const { return FMacroType; }

private:
    TQuickTextMacro(const QString& Name, const QString& Position, const QString& MacroType);
    QString FMacroType;
};

class TQuickTextMacroList : public TQxObjectList {
public:
    TQuickTextMacroList();
    QString ClassName() const override { return QStringLiteral("TQuickTextMacroList"); }
};

// One quick text: value = the text, GUI name = the acronym, database name = its name.
class TQuickText : public TQxObject {
public:
    static std::unique_ptr<TQuickText> CreateFromCDS(appserver::TClientDataSet& CDS);
    ~TQuickText() override;
    QString ClassName() const override { return QStringLiteral("TQuickText"); }
    const QString& Acronym() const { return GuiName(); }
    QString Text() const { return Value(); }
    TQuickTextMacroList& MacroList() { return FMacroList; }
    const TQuickTextMacroList& MacroList() const { return FMacroList; }

private:
    TQuickText(const QString& Name, const QString& Acronym, const QString& Text);
    TQuickTextMacroList FMacroList;
};

// Every quick text of the agent, sorted by acronym, duplicates accepted; owns its texts.
class TQuickTextList : public TQxObjectList {
public:
    TQuickTextList();
    QString ClassName() const override { return QStringLiteral("TQuickTextList"); }

    // Loads the texts, then their macros, of the session's user. A database error of either
    // query is logged and the list keeps what it has.
    static std::unique_ptr<TQuickTextList> CreateFromDb();

    TQuickText* QuickText(int Index) const { return static_cast<TQuickText*>(Objects(Index)); }

private:
    void LoadTexts();
    void LoadMacros();
    // Adds the macro to the text named QuickTextName; logged and dropped when there is none.
    void AddToMacroList(const QString& QuickTextName, std::unique_ptr<TQuickTextMacro> Macro);
};
