#pragma once
// The contact's key/value data of one pop, as the rule script sees it ("Params").
//
// Names compare ignoring case and keep the order in which they were first set. Values are
// variants and keep the type they were given.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Values a script hands over are kept as plain values, never as references into the script
// engine (the engine is replaced at every pop).
QVariant PlainScriptValue(const QVariant& Value);

// The place of Name among Names (compared ignoring case), or -1.
int ParamIndexOf(const QStringList& Names, const QString& Name);
// Stores Value, as a plain value, under Name: in place for a known name, else appended to both
// lists. True when it appended.
bool StoreParam(QStringList& Names, QVariantList& Values, const QString& Name, const QVariant& Value);

class TScriptParams : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QxVistrelLib.IScriptParams")
    Q_PROPERTY(int Count READ Count)
public:
    explicit TScriptParams(QObject* Parent = nullptr);

    int Count() const { return FCount; }

public Q_SLOTS:
    void SetParamValue(const QString& Name, const QVariant& Value);
    // The value, or an empty text for an unknown name.
    QVariant ParamByName(const QString& Name) const;
    void ClearParams();
    // The value at Index (0-based, in the order first set), or an empty text outside the range.
    QVariant ParamByIndex(int Index) const;

private:
    QStringList Names;
    QVariantList Values;
    int FCount = 0;
};
