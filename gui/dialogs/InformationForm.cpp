/*
 * Shows a small non-modal notice and keeps the pointer to the registered main window.
 * ShowInformation sets text and options before show, because showEvent then sizes the dialog to
 * its text, places the buttons and watches for the window's exposure. The first exposure starts
 * the delayed check that may ring. By default OK, Cancel and the close box all end in SelfClose,
 * which hides the dialog and has it freed once, by the main window or, without one, by
 * deleteLater.
 */
#include "gui/dialogs/InformationForm.h"

#include "gui/dialogs/QxMainFrmIntf.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxMessagingU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Not owned. Whoever registers a window must register null before that window goes away, since
// dialogs call through this pointer when they close.
IQxMainFrm* GMainFrm = nullptr;

constexpr int IconLeft = 8;
constexpr int IconSize = 32;
constexpr int Edge = 8;

} // namespace

IQxMainFrm* MainFrm() { return GMainFrm; }

void SetMainFrm(IQxMainFrm* Value) { GMainFrm = Value; }

// The base version takes ownership and frees the request. It is defined here because deleting a
// TAsyncMsg needs the full type, which the interface header only declares.
void IQxMainFrm::IVCloseEmail(std::unique_ptr<TAsyncMsg> Msg) { Msg.reset(); }

void IQxMainFrm::IVCloseEmailAbort(std::unique_ptr<TAsyncMsg> Msg) { Msg.reset(); }

TInformationFrm::TInformationFrm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , imgInfo(new QLabel(this))
    , memInformation(new QPlainTextEdit(this))
    , btnOk(new QPushButton(QStringLiteral("OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    resize(427, 100);
    imgInfo->setGeometry(IconLeft, 8, IconSize, IconSize);
    imgInfo->setAlignment(Qt::AlignCenter);
    memInformation->setGeometry(46, 8, 373, 53);
    memInformation->setFrameShape(QFrame::NoFrame);
    memInformation->setReadOnly(true);
    memInformation->setFocusPolicy(Qt::NoFocus);
    memInformation->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Without a margin the viewport's width is the wrapping width, which FitToText relies on when
    // it counts lines.
    memInformation->document()->setDocumentMargin(0);
    memInformation->setBackgroundRole(QPalette::Window);
    memInformation->viewport()->setAutoFillBackground(false);
    btnOk->setGeometry(267, 71, 75, 25);
    btnOk->setDefault(true);
    btnCancel->setGeometry(344, 71, 75, 25);
    btnCancel->hide();
    SetConfirmStyle(false);
    // The handlers are virtual and looked up at click time, so a derived dialog's override is what
    // runs.
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
}

QString TInformationFrm::Lines() const { return memInformation->toPlainText(); }

void TInformationFrm::SetLines(const QString& Text) { memInformation->setPlainText(Text); }

// Also replaces the window title, so a caller's own caption must be set after this.
void TInformationFrm::SetConfirmStyle(bool Confirm)
{
    const QIcon icon = style()->standardIcon(Confirm ? QStyle::SP_MessageBoxQuestion
                                                      : QStyle::SP_MessageBoxInformation);
    imgInfo->setPixmap(icon.pixmap(IconSize, IconSize));
    setWindowTitle(Confirm ? QStringLiteral("Confirm") : QStringLiteral("Information"));
    // The icon column takes 8 + 32 + 8 = 48 pixels; at the initial width of 427 the text gets 427
    // - 48 - 8 = 371.
    const int left = 2 * IconLeft + IconSize;
    memInformation->setGeometry(left, memInformation->y(), width() - left - IconLeft, memInformation->height());
}

int TInformationFrm::DisplayLineCount(const QString& Text, const QFont& Font, int Width)
{
    QStringList lines = Text.split(QLatin1Char('\n'));
    // "a\n" splits into "a" and an empty string and counts as one line. An empty text keeps its
    // single entry and counts as one too.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    int count = 0;
    for (const QString& line : std::as_const(lines)) {
        QTextLayout layout(line, Font);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // The width decides how much text this line takes, so it must be set before the next
            // createLine.
            l.setLineWidth(Width);
            ++n;
        }
        layout.endLayout();
        count += std::max(1, n);
    }
    return count;
}

// Grows the memo and the dialog by the same amount and never shrinks them. With a line spacing of
// 16, five lines need 80 pixels; a viewport 53 high grows by 27 and the dialog goes from 100 to
// 127.
void TInformationFrm::FitToText()
{
    const int lineHeight = QFontMetrics(memInformation->font()).lineSpacing();
    const int width = memInformation->viewport()->width();
    const int needed = lineHeight * std::max(1, DisplayLineCount(Lines(), memInformation->font(), width));
    const int have = memInformation->viewport()->height();
    if (needed > have) {
        const int grow = needed - have;
        memInformation->resize(memInformation->width(), memInformation->height() + grow);
        resize(this->width(), height() + grow);
    }
}

// Runs after FitToText because it depends on the final height. At 427 by 100 the row lies at 100 -
// 8 - 25 = 67, with Cancel at 344 and OK at 344 - 4 - 75 = 265; without Cancel, OK takes 344.
void TInformationFrm::PlaceButtons()
{
    const int y = height() - Edge - btnOk->height();
    if (!btnCancel->isHidden()) {
        btnCancel->move(width() - Edge - btnCancel->width(), y);
        btnOk->move(btnCancel->x() - 4 - btnOk->width(), y);
    } else {
        btnOk->move(width() - Edge - btnOk->width(), y);
    }
}

void TInformationFrm::showEvent(QShowEvent* Event)
{
    if (!FExposedOnce) {
        FitToText();
        PlaceButtons();
        if (QWindow* w = windowHandle()) {
            w->installEventFilter(this);
            // The window may be exposed already; otherwise eventFilter catches the moment.
            if (w->isExposed())
                StartNotifyCheck();
        }
    }
    QDialog::showEvent(Event);
}

void TInformationFrm::StartNotifyCheck()
{
    if (FExposedOnce)
        return;
    // Latched before FNotify is read, so switching the notification on after the first exposure
    // has no effect.
    FExposedOnce = true;
    if (!FNotify)
        return;
    // With the dialog as context, the timer is dropped if the dialog is deleted first. If it was
    // only hidden meanwhile, the check still runs and reports false.
    QTimer::singleShot(NotifyDelayMs, this, [this] {
        const bool ring = isVisible() && !isActiveWindow();
        if (ring)
            PlayAppEventSound(QStringLiteral("IxoDialogueNotification"), false);
        Q_EMIT NotifyChecked(ring);
    });
}

bool TInformationFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Exposure reaches the window, not the widget.
    if (Event->type() == QEvent::Expose && Watched == windowHandle() && windowHandle()->isExposed())
        StartNotifyCheck();
    return QDialog::eventFilter(Watched, Event);
}

void TInformationFrm::OkClicked()
{
    if (FPostCloseOnOk)
        if (IQxMainFrm* main = MainFrm())
            main->PostCloseRequest();
    SelfClose();
}

void TInformationFrm::CancelClicked() { SelfClose(); }

void TInformationFrm::SelfClose()
{
    // A second way of closing, such as a close event after OK, must not hand the dialog over
    // twice.
    if (FClosing)
        return;
    FClosing = true;
    hide();
    if (IQxMainFrm* main = MainFrm())
        main->DestroyObject(this);
    else
        deleteLater();
}

void TInformationFrm::closeEvent(QCloseEvent* Event)
{
    // The title bar's close box acts as OK, without asking the main window to close.
    Event->accept();
    SelfClose();
}

void TInformationFrm::keyPressEvent(QKeyEvent* Event)
{
    // QDialog would hide the dialog on Escape without freeing it. The key is therefore consumed
    // here: it clicks Cancel where that is offered and does nothing in a plain notice.
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        if (!btnCancel->isHidden() && btnCancel->isEnabled())
            btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// The result is not the caller's to delete and becomes invalid some time after the dialog closes,
// so a lasting reference needs a QPointer.
TInformationFrm* ShowInformation(const QString& Caption, const QString& Text, unsigned Flags)
{
    IQxMainFrm* main = MainFrm();
    const bool mainShown = main && main->IsVisible();
    if (!mainShown && !(Flags & ifShowWithoutMainWindow))
        return nullptr;
    // A transient top-level of the main window; it frees itself through SelfClose.
    auto* dlg = new TInformationFrm(main ? main->Widget() : nullptr);
    if (!Caption.isEmpty())
        dlg->setWindowTitle(Caption);
    dlg->SetLines(Text);
    dlg->SetOkClosesMainWindow(Flags & ifCloseMainWindowOnOk);
    dlg->SetNotifyWhenInactive(true);
    dlg->setModal(false);
    dlg->show();
    return dlg;
}

TInformationFrm* ShowInformationFmt(const QString& Caption, const QString& Fmt, const TFormatArgs& Args,
                                    unsigned Flags)
{
    return ShowInformation(Caption, Format(Fmt, Args), Flags);
}
