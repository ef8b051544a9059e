/*
 * Collects keypad characters from clicks, keys and pastes in one field and sends them to the
 * server in batches. Every change of the field restarts a timer, and when it runs out Send takes
 * the part of the text that lies beyond sentDigits. This works because text is only appended at
 * the end, so the text last sent stays a prefix of the field. Key events go from the field to the
 * pad first, which also shows the matching button as pressed. Sending waits for the server while
 * messages are handled, so callers must expect the pad to be gone afterwards.
 */
#include "agent/gui/phone/DTMFFrame.h"

#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/gui/phone/DtmfKeysU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/gui/KeyLayoutU.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The host's agent has priority, and the global one is used only when there is no host. The result
// is checked for null before use in Send.
TQxAgent* Agent()
{
    if (IWaitingListsHost* host = WaitingListsHost())
        return host->Agent();
    return QxAgent();
}

// Without a host the setting reads as empty, which callers see as not "on".
QString ClientSetting(const QString& Name)
{
    IWaitingListsHost* host = WaitingListsHost();
    return host ? host->ClientConfig(Name) : QString();
}

// Captions and Names run in parallel by index. A caption is also the text a click appends and the
// key Button() looks for, so each must stay one keypad character.
const char* const Captions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
const char* const Names[12] = {"btnDTMFOne",   "btnDTMFTwo",   "btnDTMFThree", "btnDTMFFour",
                               "btnDTMFFive",  "btnDTMFSix",   "btnDTMFSeven", "btnDTMFEight",
                               "btnDTMFNine",  "btnDTMFStar",  "btnDTMFZero",  "btnDTMFPound"};

} // namespace

TDtmfDigitsEdit::TDtmfDigitsEdit(TDTMFFrm* Pad, QWidget* Parent) : QLineEdit(Parent), FPad(Pad)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
}

void TDtmfDigitsEdit::keyPressEvent(QKeyEvent* Event)
{
    // Caret moves and focus keys stay the field's; everything else is the pad's.
    if (!FPad->edtDigitsSentKeyDown(Event))
        QLineEdit::keyPressEvent(Event);
}

// The release goes only to the pad, which lifts the buttons; the line edit's own handler is not
// called.
void TDtmfDigitsEdit::keyReleaseEvent(QKeyEvent* Event)
{
    FPad->edtDigitsSentKeyUp(Event);
}

void TDtmfDigitsEdit::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::MiddleButton)
        return;
    QLineEdit::mousePressEvent(Event);
}

void TDtmfDigitsEdit::mouseReleaseEvent(QMouseEvent* Event)
{
    // X11's middle-button paste would insert mid-text.
    if (Event->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(Event);
}

// Accepting the event without calling the base class keeps composed text out of the field, as it
// would bypass the pad's filter.
void TDtmfDigitsEdit::inputMethodEvent(QInputMethodEvent* Event)
{
    Event->accept();
}

TDTMFFrm::TDTMFFrm(TPanelManager* Owner)
    : TBasePanel(Owner)
    , pnlCenter(new QWidget(this))
    , edtDigitsSent(new TDtmfDigitsEdit(this, pnlCenter))
    , pnlButtons(new QWidget(this))
    , btnOk(new QPushButton(pnlButtons))
    , EditDoneTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("DTMFFrm"));
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    edtDigitsSent->setObjectName(QStringLiteral("edtDigitsSent"));
    edtDigitsSent->setAccessibleName(QStringLiteral("Digits sent"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        auto* b = new QToolButton(pnlCenter);
        b->setObjectName(QLatin1String(Names[i]));
        b->setText(QLatin1String(Captions[i]));
        b->setAccessibleName(QLatin1String(Captions[i]));
        b->setFixedSize(50, 50);
        QFont f = b->font();
        f.setPointSize(16);
        b->setFont(f);
        // A button that took the focus would draw the following key presses away from the field.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, b] { btnDTMFClick(b); });
        // Four rows of three: index 10, the "0", lands in row 3, column 1.
        grid->addWidget(b, i / 3, i % 3);
        FButtons[size_t(i)] = b;
    }
    auto* center = new QVBoxLayout(pnlCenter);
    center->addLayout(grid);
    center->addWidget(edtDigitsSent);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlCenter, 1);
    layout->addWidget(pnlButtons);
    setFocusProxy(edtDigitsSent);
    EditDoneTimer->setInterval(600);
    // The timer repeats, so EditDoneTimerTimer has to stop it itself.
    EditDoneTimer->setSingleShot(false);
    connect(EditDoneTimer, &QTimer::timeout, this, [this] { EditDoneTimerTimer(); });
    connect(edtDigitsSent, &QLineEdit::textChanged, this, [this] { edtDigitsSentChange(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

TDTMFFrm::~TDTMFFrm() = default;

void TDTMFFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(QStringLiteral("DTMF"));
    btnOk->setText(QStringLiteral("Close"));
    TAgentRegistry reg;
    FDesiredHeight = reg.GetSupportFunctionDesiredHeight(Name());
}

void TDTMFFrm::OnDestroy()
{
    // A batch still waiting is dropped here; btnOkClick sends it before it closes the pad.
    EditDoneTimer->stop();
    // A height of 0 counts as none and is not written, so it cannot replace a stored one.
    if (FDesiredHeight != 0 && ClientSetting(QStringLiteral("auto_min_supfunc")) == QLatin1String("on")) {
        TAgentRegistry reg;
        reg.SetSupportFunctionDesiredHeight(Name(), FDesiredHeight);
    }
    TBasePanel::OnDestroy();
}

// Compares the whole caption, so a comma, a letter or an empty string finds no button and gives
// null.
QToolButton* TDTMFFrm::Button(const QString& Caption) const
{
    for (QToolButton* b : FButtons)
        if (b->text() == Caption)
            return b;
    return nullptr;
}

void TDTMFFrm::btnOkClick()
{
    // Digits typed just before Close go first.
    QPointer<TDTMFFrm> self(this);
    // A running timer means the field has changed since the last send.
    if (EditDoneTimer->isActive())
        EditDoneTimerTimer();
    // The send may have handled messages that deleted the pad; the QPointer is null then, and
    // SelfClose must not run.
    if (self)
        SelfClose();
}

void TDTMFFrm::btnDTMFClick(QToolButton* Button)
{
    // Captions need no filtering. Setting the text emits textChanged, which starts the wait before
    // the send.
    edtDigitsSent->setText(edtDigitsSent->text() + Button->text());
    edtDigitsSent->setFocus();
    // Setting the focus may select or move within the field, so the caret is put at the end last.
    edtDigitsSent->setCursorPosition(int(edtDigitsSent->text().size()));
    Button->setDown(false);
}

void TDTMFFrm::edtDigitsSentChange()
{
    // Each change begins the full 600 ms again: changes at 0, 400 and 800 ms lead to one send at
    // 1400 ms.
    EditDoneTimer->stop();
    EditDoneTimer->start();
}

// Appends at the end wherever the caret or selection is, so that the text already sent stays a
// prefix. With the comma allowed "a1,2" adds "1,2"; without it, "12".
void TDTMFFrm::AppendFiltered(const QString& Text, bool AllowComma)
{
    const QString add = FilterDtmf(Text, AllowComma);
    if (add.isEmpty())
        return;
    edtDigitsSent->setText(edtDigitsSent->text() + add);
    edtDigitsSent->setCursorPosition(int(edtDigitsSent->text().size()));
}

// Returns true when the pad has dealt with the key, which keeps it from the line edit.
bool TDTMFFrm::edtDigitsSentKeyDown(QKeyEvent* Event)
{
    const int key = Event->key();
    const Qt::KeyboardModifiers mods =
        Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Matches Ctrl alone; Ctrl together with Shift, Alt or Meta goes on to the steps below.
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_A) {
            edtDigitsSent->selectAll();
        } else if (key == Qt::Key_C) {
            if (edtDigitsSent->hasSelectedText())
                QApplication::clipboard()->setText(edtDigitsSent->selectedText());
        } else if (key == Qt::Key_V) {
            // The whole text filtered; the field only grows, so the paste is what is added.
            AppendFiltered(QApplication::clipboard()->text(), true);
        }
        // Other Ctrl keys are swallowed too: cut or undo would shorten the text and break the
        // prefix that sentDigits relies on.
        return true;
    }
    // None of these keys changes the text. Backspace and Delete are not listed, so they go through
    // the character step, which finds nothing printable in them.
    static const int keep[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Backtab,
                               Qt::Key_Shift, Qt::Key_Control};
    if (std::find(std::begin(keep), std::end(keep), key) != std::end(keep))
        return false;
    edtDigitsSent->setCursorPosition(int(edtDigitsSent->text().size()));
    // The button shown and the character added are worked out separately: where Shift+5 types "%",
    // button 5 goes down but the filter adds nothing.
    KeypadFeedback(KeypadChar(Event), true);
    // The character step: Enter types "#", other characters than "#", "*" and digits go.
    const QString ch = DtmfKeyChar(key, Event->text());
    if (!ch.isEmpty())
        AppendFiltered(ch, false);
    return true;
}

void TDTMFFrm::edtDigitsSentKeyUp(QKeyEvent* Event)
{
    KeypadFeedback(KeypadChar(Event), false);
}

QString TDTMFFrm::KeypadChar(const QKeyEvent* Event)
{
    TKeyLayout* layout = TKeyLayout::Application();
    const unsigned code = Event->nativeScanCode();
    // Without a layout or a scan code there is only the event's own key and text to go by.
    if (!layout || code == 0)
        return DtmfKeyChar(Event->key(), Event->text());
    // The keys typing "#" and "*" on the current layout, with exactly their shift state.
    const Qt::KeyboardModifiers mods =
        Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Where Shift+3 types "#", that pair returns "#", while 3 without Shift falls through to the
    // plain text "3".
    for (const QChar c : {QLatin1Char('#'), QLatin1Char('*')}) {
        unsigned key = 0;
        bool shift = false;
        if (layout->KeyScan(c, key, shift) && key == code
            && mods == (shift ? Qt::KeyboardModifiers(Qt::ShiftModifier) : Qt::KeyboardModifiers()))
            return QString(c);
    }
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
        return QStringLiteral("#");
    // What the key types with no modifier; NumLock (X's Mod2) as it stands, so that the keypad's
    // digits press their buttons as the virtual keys of the numeric pad do elsewhere.
    const QString plain = layout->PlainText(code, (Event->nativeModifiers() & 0x10) != 0);
    return plain.size() == 1 ? plain : QString();
}

void TDTMFFrm::KeypadFeedback(const QString& Char, bool Pressed)
{
    const QString ch = Char;
    if (ch.isEmpty())
        return;
    // A release lifts all buttons, because its character may differ from that of the press: if
    // Shift is let go first, the key that gave "#" may now give "3".
    if (!Pressed) {
        for (QToolButton* b : FButtons)
            b->setDown(false);
        return;
    }
    if (QToolButton* b = Button(ch))
        b->setDown(true);
}

void TDTMFFrm::EditDoneTimerTimer()
{
    // Stopped before sending, or the repeating timer could fire again while Send waits.
    EditDoneTimer->stop();
    Send();
}

void TDTMFFrm::Send()
{
    const QString text = edtDigitsSent->text();
    // With "12" sent and "123#" in the field, this gives "3#".
    const QString digits = DtmfDigitsToSend(text, sentDigits);
    // Recorded before the wait, so a send that starts meanwhile carries only newer digits.
    sentDigits = text;
    // An empty digit string is never sent.
    if (digits.isEmpty())
        return;
    // The wait handles the server's messages: a state may take the pad away meanwhile, so nothing
    // of the pad is touched after it. A refusal ("operationFailed") unlocks as well: no success.
    TQxAgent* agent = Agent();
    // No agent, a failed wait and a refusal all count as failure, and the order of the tests keeps
    // a null agent from being used.
    const bool ok = agent && agent->SendLockAndWait(std::make_unique<MSendDtmf>(digits)) && !agent->LastWaitRefused();
    if (!ok)
        Log(TLogType::Error, QStringLiteral("TDTMFFrm"), QStringLiteral("SendDTMF"), QStringLiteral("Failed to send DTMF"));
}
