#include "QxCommon/gui/ApplicationEventsU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"

#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace {

// The automation bus's error (platform/automation) is the stand-in for an OLE error. That layer
// sits above this one, so it is known by the class name it reports.
bool IsAutomationError(const std::exception& E)
{
    const auto* base = dynamic_cast<const Exception*>(&E);
    return base && base->ClassName() == QLatin1String("EAutomationError");
}

} // namespace

QString SenderClassName(const QObject* Sender)
{
    return Sender ? QString::fromLatin1(Sender->metaObject()->className()) : QString();
}

TExceptionHandling ClassifyException(const std::exception* E, const QString& SenderClass)
{
    TExceptionHandling h;
    const QString className = E ? ExceptionClassName(*E) : QStringLiteral("unknown");
    const auto* ole = E ? dynamic_cast<const EOleSysError*>(E) : nullptr;
    if (ole || (E && IsAutomationError(*E))) {
        const int code = ole ? ole->ErrorCode() : 0;
        // No exception here carries a help context; the entry is kept for the log's readers.
        h.Entries.push_back({QStringLiteral("EXCEPTION Error code: ") + QString::number(code), {className}});
        h.Entries.push_back({QStringLiteral("EXCEPTION Error code: ") + QString::number(0), {className}});
        return h;
    }
    const QString message = !E ? QStringLiteral("Unknown exception")
                            : dynamic_cast<const Exception*>(E) ? static_cast<const Exception*>(E)->Message()
                                                                : QString::fromUtf8(E->what());
    if (E && dynamic_cast<const ESocketError*>(E)) {
        h.Entries.push_back({QStringLiteral("ESocketError EXCEPTION, Sender = ") + SenderClass, {className, message}});
        return h;
    }
    const QString withSender = message + QStringLiteral(", Sender = ") + SenderClass;
    h.Entries.push_back({QStringLiteral("EXCEPTION! Ixo Vazad event: ") + withSender, {className}});
    h.BoxText = QStringLiteral("Ixo Vazad event: %1 \rNB! This is recorded in the log").arg(withSender);
    return h;
}

TApplicationEvents& TApplicationEvents::Instance()
{
    static TApplicationEvents events;
    return events;
}

void TApplicationEvents::ApplicationEvents1Exception(const QObject* Sender, const std::exception* E)
{
    if (Terminating())
        return;
    const TExceptionHandling h = ClassifyException(E, SenderClassName(Sender));
    for (const auto& entry : h.Entries)
        Log(TLogType::Error, ModuleName(), FunctionName(), entry.Description, entry.Params);
    if (!h.BoxText.isEmpty())
        QxDialogs().ShowInfo(h.BoxText);
}

bool CallGuarded(const QObject* Sender, const std::function<void()>& Fn)
{
    try {
        Fn();
        return true;
    } catch (const std::exception& e) {
        TApplicationEvents::Instance().ApplicationEvents1Exception(Sender, &e);
    } catch (...) {
        TApplicationEvents::Instance().ApplicationEvents1Exception(Sender, nullptr);
    }
    return false;
}

TKeyPreviewFilter::TKeyPreviewFilter(QWidget* MainWindow, TPreview Preview, QObject* Parent)
    : QObject(Parent), FMain(MainWindow), FPreview(std::move(Preview))
{
}

bool TKeyPreviewFilter::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType() || !FMain || !FPreview)
        return false;
    auto* widget = static_cast<QWidget*>(Watched);
    if (widget->window() != FMain)
        return false;
    // A key no widget takes travels on up the parents as the same event; it is looked at once,
    // where it first arrived (a key that was eaten travels no further).
    auto* key = static_cast<QKeyEvent*>(Event);
    const bool goingUp = Event == FLastEvent && key->timestamp() == FLastTimestamp && FLastReceiver && FLastReceiver != widget
                         && widget->isAncestorOf(FLastReceiver);
    FLastEvent = Event;
    FLastTimestamp = key->timestamp();
    FLastReceiver = widget;
    if (goingUp)
        return false;
    bool eaten = false;
    CallGuarded(FMain, [&] { eaten = FPreview(key); });
    return eaten;
}
