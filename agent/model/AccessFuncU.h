#pragma once
// One access function of the logged-in user with the right the user holds on it.

#include "QxCommon/QxObjectU.h"

enum TAccessLevel { alUse, alView, alMod, alOwn, alNone };

// "execute", "view", "modify", "own"; any other word gives alNone.
TAccessLevel StrToAccessLevel(const QString& Word);

class TAccessFunction : public TQxObject {
public:
    // Value the right word, DB name the function; GUI name "<right> <function>" from the two
    // display texts. Marked saved unless AsNew.
    TAccessFunction(const QString& Right, const QString& Func, const QString& RightGui,
                    const QString& FuncGui, bool AsNew);

    QString ClassName() const override { return QStringLiteral("TAccessFunction"); }

    QString RightName() const { return Value(); }
    void SetRightName(const QString& Value);
    const QString& RightGui() const { return FRightGui; }
    void SetRightGui(const QString& Value);
    QString FunctionName() const { return DBName(); }
    const QString& FunctionGui() const { return FFunctionGui; }
    void SetFunctionGui(const QString& Value);
    TAccessLevel Level() const { return FLevel; }

    // Whether the held right reaches the asked one, by word: "own" needs "own", "modify" needs
    // "own" or "modify", "view" anything but "execute", any other word is always reached.
    bool HigherRight(const QString& CompareRight) const;
    // By level, alUse < alView < alMod < alOwn. A held right outside the four words reaches
    // alUse only.
    bool HigherRight(TAccessLevel CompareRight) const;

private:
    void BuildGuiName();

    QString FFunctionGui;
    QString FRightGui;
    TAccessLevel FLevel;
};
