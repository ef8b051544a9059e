#pragma once
// "WScript.Shell" (Run, Exec, ExpandEnvironmentStrings, Environment, RegRead, RegWrite,
// RegDelete, Popup) and "WScript.Network" (UserName,
// ComputerName, UserDomain) for rule scripts.

#include <QObject>
#include <QString>
#include <QVariant>

namespace script {

class TScriptControl;

class TWshShell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "IWshShell3")
public:
    explicit TWshShell(TScriptControl& Control) : FControl(Control) {}

    // Style is accepted, not applied: the desktop places windows.
    Q_INVOKABLE int Run(const QString& Command, int Style = 1, bool Wait = false);
    Q_INVOKABLE QString ExpandEnvironmentStrings(const QString& Text) const;
    // The button pressed; -1 when Seconds passed first.
    Q_INVOKABLE int Popup(const QString& Text, int Seconds = 0, const QString& Title = QString(), int Type = 0);
    // A program with its streams (WshExec.h).
    Q_INVOKABLE QObject* Exec(const QString& Command);
    // "System" (the default), "User", "Volatile" or "Process" in any case; another kind is 5.
    Q_INVOKABLE QObject* Environment(const QString& Kind = QStringLiteral("SYSTEM"));
    Q_INVOKABLE QVariant RegRead(const QString& Name);
    Q_INVOKABLE void RegWrite(const QString& Name, const QVariant& Value, const QString& Type = QStringLiteral("REG_SZ"));
    Q_INVOKABLE void RegDelete(const QString& Name);

private:
    TScriptControl& FControl;
};

class TWshNetwork : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "IWshNetwork2")
    Q_PROPERTY(QString UserName READ UserName)
    Q_PROPERTY(QString ComputerName READ ComputerName)
    Q_PROPERTY(QString UserDomain READ UserDomain)
public:
    QString UserName() const;
    QString ComputerName() const;
    QString UserDomain() const { return QString(); }
};

} // namespace script
