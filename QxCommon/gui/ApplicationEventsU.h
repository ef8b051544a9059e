#pragma once
// The program-wide handler of exceptions that reach the GUI loop, and the guard every slot,
// timer, action, posted message and event override enters through. Qt must never see an
// exception unwind through it, so a guarded call catches everything and hands it to the handler:
// OLE-type errors (EOleSysError and its descendants, and the automation bus's error) and socket
// errors are only logged; anything else is logged and shown in the modal box. Nothing happens
// once the program is terminating.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

// What the handler does with one exception.
struct TExceptionHandling {
    struct TEntry {
        QString Description;
        QStringList Params;
    };
    std::vector<TEntry> Entries;  // error entries, in order
    QString BoxText;              // empty: nothing shown
};

// The handling of E raised under a sender of class SenderClass (empty: none). Error is null for a
// thrown value that is no std::exception.
TExceptionHandling ClassifyException(const std::exception* E, const QString& SenderClass);

class TApplicationEvents {
public:
    // The module and function names of the handler's entries.
    static QString ModuleName() { return QStringLiteral("TMainFrm"); }
    static QString FunctionName() { return QStringLiteral("TMainFrm.ApplicationEvents1Exception"); }

    // The handler of the running program; a default one exists from the start.
    static TApplicationEvents& Instance();

    // True while the program is terminating (the agent core's flag); nothing is handled then.
    void SetTerminating(std::function<bool()> Test) { FTerminating = std::move(Test); }
    bool Terminating() const { return FTerminating && FTerminating(); }

    // The handler itself: logs and, for the kinds that show, calls the installed dialogs' ShowInfo.
    void ApplicationEvents1Exception(const QObject* Sender, const std::exception* E);

private:
    std::function<bool()> FTerminating;
};

// The sender's class name as the entries show it (its meta object's class name).
QString SenderClassName(const QObject* Sender);

// Runs Fn; any exception it raises goes to the handler and the call returns false.
bool CallGuarded(const QObject* Sender, const std::function<void()>& Fn);

// The main window's key preview: an application event filter that offers every key press whose
// receiver lies in the main window (dialogs and other top-level forms are windows of their own)
// to Preview, once per key even while Qt hands it up the parents; a key Preview used is eaten, so
// no character of it reaches the focused field. Preview runs guarded.
class TKeyPreviewFilter : public QObject {
public:
    using TPreview = std::function<bool(QKeyEvent* Key)>;
    TKeyPreviewFilter(QWidget* MainWindow, TPreview Preview, QObject* Parent = nullptr);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QWidget> FMain;
    TPreview FPreview;
    const QEvent* FLastEvent = nullptr;
    quint64 FLastTimestamp = 0;
    QPointer<QWidget> FLastReceiver;
};
