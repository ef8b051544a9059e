#pragma once
// "WScript.Shell" (Run, ExpandEnvironmentStrings, Popup) and "WScript.Network" (UserName,
// ComputerName, UserDomain) for rule scripts.

#include <QObject>
#include <QString>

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
