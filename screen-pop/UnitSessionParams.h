#pragma once
// Variables that the rule scripts keep for the life of the program ("SessionParams"): one store
// for the process (TSessionVariables, owned by the main window), seen by every pop through a
// TSessionParams object. Used on the GUI thread only.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class TSessionVariables {
public:
    void SetParamByName(const QString& Name, const QVariant& Value);
    // The value, or an empty text for an unknown name.
    QVariant GetParamByName(const QString& Name) const;
    int Get_Count() const { return FCount; }
    // Value and name at Index (0-based, in the order first set); empty texts outside the range.
    QVariant ParamByIndex(int Index) const;
    QString ParamNameByIndex(int Index) const;
    void ClearParams();

private:
    int FCount = 0;
    QStringList Names;
    QVariantList Values;
};

class TSessionParams : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QxVistrelLib.ISessionParams")
    Q_PROPERTY(int Count READ Count)
public:
    // Variables: the program's store; must outlive this object.
    explicit TSessionParams(TSessionVariables& Variables, QObject* Parent = nullptr);

    int Count() const { return FVariables.Get_Count(); }

public Q_SLOTS:
    void SetParamByName(const QString& Name, const QVariant& Value);
    QVariant GetParamByName(const QString& Name) const;

private:
    TSessionVariables& FVariables;
};
