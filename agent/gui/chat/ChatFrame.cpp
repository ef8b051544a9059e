#include "agent/gui/chat/ChatFrame.h"

#include "agent/gui/chat/ChatForm.h"
#include "agent/gui/chat/ChatMainFrmIntf.h"
#include "agent/gui/writing/QuickTextSelectorFormU.h"
#include "agent/gui/writing/SpellCheckFormU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/DisplayTextsU.h"
#include "QxCommon/LogU.h"
#include "gui/dialogs/ExHintU.h"
#include "gui/panels/PageControlExU.h"
#include "QxCommon/OSAPIU.h"
#include "platform/sound/SoundPlayer.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString Module = QStringLiteral("TChatFrm");
// The agent's text colour, red 90 green 0 blue 138.
const QColor AgentTextColor(90, 0, 138);
const QColor Maroon(128, 0, 0);

// Window colour weighing 128 of 255 against the other colour's 127.
QColor Blend(const QColor& Window, const QColor& Other)
{
    const auto mix = [](int a, int b) { return (a * 128 + b * 127) / 255; };
    return QColor(mix(Window.red(), Other.red()), mix(Window.green(), Other.green()), mix(Window.blue(), Other.blue()));
}

TQxAgent* Agent() { return QxAgent(); }

bool Granted(TAgentFunction F)
{
    TQxAgent* a = Agent();
    return a && a->GetFuncIsActive(F);
}

void LogError(const QString& Function, const QString& Text) { Log(TLogType::Error, Module, Function, Text); }

const int FontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28};
const int MinInputHeight = 50;
const int MinCenterHeight = 100;

} // namespace

TChatFrm::TChatFrm(TPanelManager* Owner)
    : TBasePanel(Owner),
      lblSubject(new QLabel(this)),
      sptInput(new QSplitter(Qt::Vertical, this)),
      pnlCenter(new QWidget(sptInput)),
      reChatLog(new QTextEdit(pnlCenter)),
      pnlOtherPartyActions(new QWidget(pnlCenter)),
      lblIsTyping(new QLabel(pnlOtherPartyActions)),
      lblNewMess(new QLabel(pnlOtherPartyActions)),
      reInput(new QPlainTextEdit(sptInput)),
      pnlButtons(new QWidget(this)),
      pnlForHint(new QWidget(pnlButtons)),
      pbnCoBrowse(new QToolButton(pnlForHint)),
      btnSend(new QPushButton(pnlButtons)),
      btnTermWrapup(new QPushButton(pnlButtons)),
      btnDrop(new QPushButton(pnlButtons)),
      activationTimer(new QTimer(this)),
      pumChatLog(new QMenu(this)),
      miCopy(pumChatLog->addAction(QString())),
      miPaste(pumChatLog->addAction(QString())),
      miSpell(nullptr),
      miAutoSpell(nullptr),
      miLang(nullptr),
      pmiFontSize(nullptr)
{
    activationTimer->setObjectName(QStringLiteral("activationTimer"));
    activationTimer->setInterval(500);
    connect(activationTimer, &QTimer::timeout, this, [this] { activationTimerTimer(); });
    // The panel is entered when the focus comes into it from elsewhere.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
        const bool wasIn = Old && isAncestorOf(Old);
        const bool isIn = Now && isAncestorOf(Now);
        if (isIn && !wasIn)
            PanelEnter();
        else if (wasIn && !isIn)
            PanelExit();
    });
    pumChatLog->setObjectName(QStringLiteral("pumChatLog"));
    pumChatLog->addSeparator();
    miSpell = pumChatLog->addAction(QString());
    miAutoSpell = pumChatLog->addAction(QString());
    miAutoSpell->setCheckable(true);
    miLang = pumChatLog->addMenu(QString());
    pmiFontSize = pumChatLog->addMenu(QString());
    pumChatLog->setToolTipsVisible(true);
    auto* sizes = new QActionGroup(this);
    for (int size : FontSizes) {
        QAction* a = pmiFontSize->addAction(QString::number(size));
        a->setObjectName(QStringLiteral("pmi%1").arg(size));
        a->setData(size);
        a->setCheckable(true);
        sizes->addAction(a);
        connect(a, &QAction::triggered, this, [this, size] { ChangeFontSize(size); });
    }
    connect(miCopy, &QAction::triggered, this, [this] {
        if (auto* e = qobject_cast<QPlainTextEdit*>(FMenuOpener))
            e->copy();
        else if (auto* l = qobject_cast<QTextEdit*>(FMenuOpener))
            l->copy();
    });
    connect(miPaste, &QAction::triggered, this, [this] {
        // Plain text only, then the length check.
        const QMimeData* d = QApplication::clipboard()->mimeData();
        if (d && d->hasText() && !reInput->isReadOnly())
            reInput->insertPlainText(d->text());
    });
    connect(miSpell, &QAction::triggered, this, [this] { miSpellClick(); });
    connect(miAutoSpell, &QAction::triggered, this, [this] { miAutoSpellClick(); });

    for (auto [w, name] : {std::pair<QObject*, const char*>{lblSubject, "lblSubject"}, {reChatLog, "reChatLog"},
                           {sptInput, "sptInput"}, {pnlCenter, "pnlCenter"}, {pnlForHint, "pnlForHint"},
                           {pnlOtherPartyActions, "pnlOtherPartyActions"}, {lblIsTyping, "lblIsTyping"},
                           {lblNewMess, "lblNewMess"}, {reInput, "reInput"}, {pnlButtons, "pnlButtons"},
                           {pbnCoBrowse, "pbnCoBrowse"}, {btnSend, "btnSend"}, {btnTermWrapup, "btnTermWrapup"},
                           {btnDrop, "btnDrop"}})
        w->setObjectName(QLatin1String(name));
    // Outside text is never markup.
    lblSubject->setTextFormat(Qt::PlainText);
    lblIsTyping->setTextFormat(Qt::PlainText);
    reChatLog->setReadOnly(true);
    reChatLog->setAccessibleName(QStringLiteral("Chat log"));
    reInput->setAccessibleName(QStringLiteral("Chat entry"));
    // The input keeps its height when the panel is sized; the splitter sets it (at least 50, the
    // log keeping at least 100).
    reInput->setMinimumHeight(MinInputHeight);
    pnlCenter->setMinimumHeight(MinCenterHeight);
    reInput->setTabChangesFocus(true);

    auto* strip = new QHBoxLayout(pnlOtherPartyActions);
    strip->setContentsMargins(2, 0, 2, 0);
    strip->addWidget(lblIsTyping);
    strip->addStretch(1);
    strip->addWidget(lblNewMess);
    pnlOtherPartyActions->setFixedHeight(16);
    pnlOtherPartyActions->hide();
    lblIsTyping->hide();
    lblNewMess->hide();

    auto* center = new QVBoxLayout(pnlCenter);
    center->setContentsMargins(0, 0, 0, 0);
    center->setSpacing(0);
    center->addWidget(reChatLog, 1);
    center->addWidget(pnlOtherPartyActions);
    sptInput->setHandleWidth(4);
    sptInput->setChildrenCollapsible(false);
    sptInput->setOpaqueResize(true);
    sptInput->addWidget(pnlCenter);
    sptInput->addWidget(reInput);
    sptInput->setStretchFactor(0, 1);
    sptInput->setStretchFactor(1, 0);
    sptInput->setSizes({MinCenterHeight, MinInputHeight});
    connect(sptInput, &QSplitter::splitterMoved, this, [this] { sptInputMoved(); });

    // The co-browse button sits on a panel of its own: a disabled button shows no hint, so the
    // reason co-browsing failed is the panel's.
    pnlForHint->setFixedSize(27, 25);
    auto* hintBox = new QHBoxLayout(pnlForHint);
    hintBox->setContentsMargins(0, 0, 0, 0);
    hintBox->addWidget(pbnCoBrowse);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(pnlForHint);
    buttons->addStretch(1);
    for (QPushButton* b : {btnSend, btnTermWrapup, btnDrop}) {
        b->setFixedSize(75, 25);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(2);
    all->addWidget(lblSubject);
    all->addWidget(sptInput, 1);
    all->addWidget(pnlButtons);
    // A chat panel needs the room of its parts (subject, 100 pixels of log, the splitter, 50 of
    // input, the button strip), not a function-area panel's 376 pixels: the chat window's first
    // height is 350, where the bottom 48 pixels of such a panel, its buttons, were cut off.
    setMinimumHeight(minimumSizeHint().height());

    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnTermWrapup, &QPushButton::clicked, this, [this] { btnTermWrapupClick(); });
    connect(btnDrop, &QPushButton::clicked, this, [this] { btnDropClick(); });
    connect(pbnCoBrowse, &QToolButton::clicked, this, [] {
        if (IChatMainFrm* m = ChatMainFrm())
            m->CoBrowseFromChat();
    });
    connect(reInput, &QPlainTextEdit::textChanged, this, [this] { reInputChange(); });
    reInput->installEventFilter(this);
    reInput->viewport()->installEventFilter(this);
    reChatLog->viewport()->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(reInput), static_cast<QWidget*>(reChatLog)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& At) {
            pumChatLogPopup(w);
            pumChatLog->popup(w->mapToGlobal(At));
        });
    }
}

TChatFrm::~TChatFrm()
{
    // Children going away move the focus: nothing of this panel may answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
}

QString TChatFrm::SpellSetting(const QString& Key) const
{
    IChatMainFrm* m = ChatMainFrm();
    return m ? m->ChatCacheValue(QStringLiteral("spelling"), Key) : QString();
}

void TChatFrm::SetSpellSetting(const QString& Key, const QString& Value)
{
    if (IChatMainFrm* m = ChatMainFrm())
        m->PutChatCacheValue(QStringLiteral("spelling"), Key, Value);
}

void TChatFrm::InitSpelling()
{
    IChatMainFrm* m = ChatMainFrm();
    const QStringList languages = m ? m->ChatLanguages() : QStringList();
    miSpell->setVisible(!languages.isEmpty());
    miAutoSpell->setVisible(!languages.isEmpty());
    miLang->menuAction()->setVisible(languages.size() > 1);
    if (languages.isEmpty())
        return;
    miAutoSpell->setChecked(SpellSetting(QStringLiteral("auto")) == QLatin1String("on"));
    miSpell->setEnabled(!miAutoSpell->isChecked());
    QStringList names;
    for (const QString& l : languages)
        names << l.section(QLatin1Char('='), 0, 0);
    FLangIndex = names.indexOf(SpellSetting(QStringLiteral("lang")));
    if (FLangIndex < 0)
        // The desktop's language, as the locale names it ("en_US").
        FLangIndex = names.indexOf(QLocale::system().name().replace(QLatin1Char('-'), QLatin1Char('_')));
    if (FLangIndex < 0)
        FLangIndex = 0;
    if (languages.size() > 1) {
        auto* group = new QActionGroup(miLang);
        for (int i = 0; i < languages.size(); ++i) {
            QAction* a = miLang->addAction(languages[i].section(QLatin1Char('='), 1));
            a->setData(i);
            a->setCheckable(true);
            a->setChecked(i == FLangIndex);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, i] { LangClick(i); });
        }
    }
    miSpell->setToolTip(languages[FLangIndex].section(QLatin1Char('='), 1));
}

void TChatFrm::pumChatLogPopup(QWidget* Opener)
{
    FMenuOpener = Opener;
    miCopy->setEnabled(true);
    miPaste->setEnabled(Opener == reInput);
}

void TChatFrm::miAutoSpellClick()
{
    miSpell->setEnabled(!miAutoSpell->isChecked());
    SetSpellSetting(QStringLiteral("auto"), miAutoSpell->isChecked() ? QStringLiteral("on") : QString());
}

void TChatFrm::LangClick(int Index)
{
    IChatMainFrm* m = ChatMainFrm();
    const QStringList languages = m ? m->ChatLanguages() : QStringList();
    if (Index < 0 || Index >= languages.size())
        return;
    const QList<QAction*> items = miLang->actions();
    if (Index < items.size())
        items[Index]->setChecked(true);
    FLangIndex = Index;
    miSpell->setToolTip(QStringLiteral("Check the spelling (%1).").arg(languages[Index].section(QLatin1Char('='), 1)));
    SetSpellSetting(QStringLiteral("lang"), languages[Index].section(QLatin1Char('='), 0, 0));
}

void TChatFrm::StartSpellCheck()
{
    IChatMainFrm* m = ChatMainFrm();
    TSpellCheckForm* speller = m ? m->SpellChecker() : nullptr;
    if (!speller)
        return;
    const QStringList languages = m->ChatLanguages();
    const QString display
        = FLangIndex < languages.size() ? languages[FLangIndex].section(QLatin1Char('='), 1) : QString();
    QPointer<TChatFrm> self(this);
    speller->SetOnDone([self](int Position, int Result) {
        if (self)
            self->SpellCheckDone(Position, Result);
    });
    // The cue the input shows while writing is refused is none of the agent's text.
    speller->CheckSpelling(reInput, FLangIndex, display, QStringLiteral("Send"), miAutoSpell->isChecked(),
                           FShowingCue ? 0 : -1);
}

void TChatFrm::SpellCheckDone(int, int Result)
{
    if (miAutoSpell->isChecked() && Result == TSpellCheckForm::mrOk) {
        // Not inside the server's answer that ended the check: the send waits on the server.
        QPointer<TChatFrm> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->DoSend();
            },
            Qt::QueuedConnection);
    }
    else if (reInput->isVisible())
        reInput->setFocus(Qt::OtherFocusReason);
}

void TChatFrm::ApplyFontSize(int Size)
{
    for (QWidget* w : {static_cast<QWidget*>(reInput), static_cast<QWidget*>(reChatLog)}) {
        QFont f = w->font();
        f.setPointSize(Size);
        w->setFont(f);
    }
    reChatLog->document()->setDefaultFont(reChatLog->font());
    reInput->document()->setDefaultFont(reInput->font());
}

void TChatFrm::LoadFontSize()
{
    IChatMainFrm* m = ChatMainFrm();
    const int size = m ? m->ChatCacheValue(QStringLiteral("chat"), QStringLiteral("FontSize")).toInt() : 0;
    if (size != 0) {
        ApplyFontSize(size);
        // A size without an item checks "10".
        QAction* item = pmiFontSize->findChild<QAction*>(QStringLiteral("pmi%1").arg(size));
        if (!item)
            item = pmiFontSize->findChild<QAction*>(QStringLiteral("pmi10"));
        for (QAction* a : pmiFontSize->actions())
            if (a->objectName() == (item ? item->objectName() : QString()))
                a->setChecked(true);
    }
    FWantedFontSize = reInput->font().pointSize();
}

void TChatFrm::LoadInputHeight()
{
    IChatMainFrm* m = ChatMainFrm();
    const QString stored = m ? m->ChatCacheValue(QStringLiteral("chat"), QStringLiteral("InputHeight")) : QString();
    if (stored.isEmpty())
        return;
    bool ok = false;
    int h = stored.toInt(&ok);
    if (!ok)
        h = MinInputHeight;
    // Room for the log: what the chat window leaves after subject, buttons, splitter and 100.
    const int room = window()->height() - lblSubject->sizeHint().height() - pnlButtons->sizeHint().height()
                     - sptInput->handleWidth() - MinCenterHeight;
    h = std::max(MinInputHeight, std::min(h, room));
    SetInputHeight(h);
}

void TChatFrm::SetInputHeight(int Height)
{
    const QList<int> sizes = sptInput->sizes();
    const int total = std::max(sizes.value(0) + sizes.value(1), MinCenterHeight + Height);
    sptInput->setSizes({total - Height, Height});
}

int TChatFrm::InputHeight() const { return sptInput->sizes().value(1); }

void TChatFrm::sptInputMoved()
{
    if (IChatMainFrm* m = ChatMainFrm())
        m->PutChatCacheValue(QStringLiteral("chat"), QStringLiteral("InputHeight"), QString::number(InputHeight()));
}

void TChatFrm::ChangeFontSize(int Size)
{
    for (QAction* a : pmiFontSize->actions())
        if (a->data().toInt() == Size)
            a->setChecked(true);
    if (Size == reInput->font().pointSize())
        return;
    ApplyFontSize(Size);
    if (IChatMainFrm* m = ChatMainFrm())
        m->PutChatCacheValue(QStringLiteral("chat"), QStringLiteral("FontSize"), QString::number(Size));
    FWantedFontSize = Size;
}

void TChatFrm::OnCreate()
{
    TBasePanel::OnCreate();
    FContactId = -1;
    FEmptyEntry = true;
    FLatestEntryProps.reset();
    FIgnoreReInputChange = false;
    reChatLog->clear();
    btnDrop->setText(QStringLiteral("Drop"));
    btnSend->setText(QStringLiteral("Send"));
    btnTermWrapup->setText(QStringLiteral("Terminate"));
    lblNewMess->setText(QStringLiteral("New message!"));
    pbnCoBrowse->setToolTip(QStringLiteral("Start co-browsing"));
    pbnCoBrowse->setAccessibleName(QStringLiteral("Start co-browsing"));
    lblSubject->clear();
    pmiFontSize->setTitle(QStringLiteral("Font size"));
    miCopy->setText(QStringLiteral("Copy"));
    miPaste->setText(QStringLiteral("Paste"));
    miSpell->setText(QStringLiteral("Spelling..."));
    miLang->setTitle(QStringLiteral("Language"));
    miAutoSpell->setText(QStringLiteral("Automatic"));
    miAutoSpell->setToolTip(QStringLiteral("Check the spelling automatically before sending the email."));
    LoadInputHeight();
    LoadFontSize();
    InitSpelling();
    const QPalette p = reChatLog->palette();
    const QColor window = p.color(QPalette::Base);
    clAgentNameColor = Blend(window, AgentTextColor);
    clCustomerNameColor = Blend(window, p.color(QPalette::Text));
    // Inactive look until the contact is the agent's working one.
    QPalette inactive = reChatLog->palette();
    inactive.setColor(QPalette::Base, palette().color(QPalette::Button));
    reChatLog->setPalette(inactive);
}

void TChatFrm::OnDestroy()
{
    delete FHint;
    if (auto* chat = qobject_cast<TChatMainFrm*>(window()); chat && chat->QTSelectorForChat())
        chat->QTSelectorForChat()->DeassociateEditor(reInput);
}

void TChatFrm::SetClientName(const QString& Value)
{
    FClientName = Value;
    const QString text = QStringLiteral("%1 is typing a message...").arg(Value);
    lblIsTyping->setText(text);
    lblIsTyping->setToolTip(text.toHtmlEscaped());
}

QString TChatFrm::Subject() const { return lblSubject->text(); }

void TChatFrm::SetSubject(const QString& Value)
{
    lblSubject->setText(Value);
    lblSubject->setToolTip(Value.toHtmlEscaped());
}

bool TChatFrm::IsTyping() const { return !lblIsTyping->isHidden(); }

void TChatFrm::SetIsTyping(bool Value)
{
    lblIsTyping->setVisible(Value);
    if (Value != !pnlOtherPartyActions->isHidden()) {
        if (lblNewMess->isHidden())
            pnlOtherPartyActions->setVisible(Value);
        TTabSignals s = Signals();
        s = Value ? TTabSignals(s | SignalBit(tsPen)) : TTabSignals(s & ~SignalBit(tsPen));
        SetSignals(s);
    }
}

bool TChatFrm::HasFocus() const
{
    const QWidget* f = QApplication::focusWidget();
    return f && (f == reChatLog || f == reInput || f == btnSend || f == btnTermWrapup || f == btnDrop);
}

bool TChatFrm::NeedsEntryHeader(const QString& Sender, const QString& TimeStamp)
{
    // Raises the date-time error of a stamp that is no time of day.
    const TDateTime t = TimeStamp.isEmpty() ? TDateTime(0) : DBTimeStrToDateTime(TimeStamp);
    bool needs = true;
    if (FLatestEntryProps && FLatestEntryProps->Sender == Sender) {
        // Whole seconds apart, under two minutes.
        const double seconds = std::abs(t - FLatestEntryProps->Timestamp) * 86400.0;
        needs = std::llround(seconds) >= 120;
    }
    FLatestEntryProps = TLatestEntryProps{t, Sender};
    return needs;
}

void TChatFrm::DisplayNewEntry(const QString& Sender, const QString& TimeStamp, const QString& Alias,
                               const QString& NewText)
{
    QColor nameColor, textColor;
    if (Sender == QLatin1String("customer")) {
        nameColor = clCustomerNameColor;
        textColor = reChatLog->palette().color(QPalette::Text);
        SetIsTyping(false);
    } else if (Sender == QLatin1String("agent")) {
        nameColor = clAgentNameColor;
        textColor = AgentTextColor;
    } else {
        nameColor = textColor = Maroon;
    }
    bool header = true;
    try {
        header = NeedsEntryHeader(Sender, TimeStamp);
    } catch (const std::exception& e) {
        // The entry is shown all the same, under a header with the stamp as it came.
        LogError(QStringLiteral("DisplayNewEntry"), QString::fromUtf8(e.what()));
        FLatestEntryProps.reset();
    }
    QTextCursor c(reChatLog->document());
    c.movePosition(QTextCursor::End);
    // One edit: the log is laid out once per entry, not once per piece.
    c.beginEditBlock();
    const auto insert = [&c](const QString& Text, int Size, const QColor& Color, bool Bold) {
        QTextCharFormat f;
        f.setFontPointSize(Size);
        f.setForeground(Color);
        f.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
        c.insertText(Text, f);
    };
    const int textSize = reChatLog->font().pointSize() > 0 ? reChatLog->font().pointSize() : 10;
    if (header) {
        const bool hadEntries = !reChatLog->document()->isEmpty();
        if (!hadEntries)
            insert(DateToLocalStr(Now()), 8, nameColor, false);
        // The header line: alias, a tab to 150 points, the stamp.
        QTextBlockFormat bf;
        bf.setTabPositions({QTextOption::Tab(150.0 * reChatLog->logicalDpiX() / 72.0, QTextOption::LeftTab)});
        QTextCharFormat small;
        small.setFontPointSize(5);
        if (hadEntries)
            c.insertBlock(QTextBlockFormat(), small);
        c.insertBlock(bf);
        insert(Alias + QLatin1Char('\t'), 8, nameColor, true);
        insert(TimeStamp, 7, nameColor, true);
    }
    c.insertBlock(QTextBlockFormat());
    insert(NewText, textSize, textColor, false);
    c.endEditBlock();
    reChatLog->setTextCursor(c);
    reChatLog->ensureCursorVisible();

    // Who is told: nobody when the agent looks at this panel, else a balloon.
    IChatMainFrm* main = ChatMainFrm();
    QWidget* chatWindow = window();
    QWidget* focus = QApplication::focusWidget();
    const bool looking = (!main || !main->MainMinimized()) && QApplication::activeWindow() != nullptr && focus
                         && chatWindow->isAncestorOf(focus);
    int notice = 2;
    if (looking)
        notice = Hidden() ? 1 : 0;
    if (notice != 0) {
        if (Hidden())
            SetSignals(Signals() | SignalBit(tsExclamation));
        const QString text = NewText.size() > 100 ? NewText.left(100) + QStringLiteral("...") : NewText;
        if (notice == 1)
            ShowEntryHint(Alias, text);
        else if (main)
            main->ShowBalloonNewEntry(Alias, text);
    }
    if (!FActive) {
        lblNewMess->show();
        pnlOtherPartyActions->show();
    }
}

void TChatFrm::ShowEntryHint(const QString& Alias, const QString& Text)
{
    const QString alias = Alias.trimmed();
    const QString hint = alias.isEmpty() ? Text : alias + QStringLiteral(":\n") + Text;
    if (hint.isEmpty())
        return;
    if (!FHint) {
        FHint = new TExHint(this);
        FHint->SetShape(THintShape::hsRect);
        FHint->SetDirection(T2DDirection::dirDownLeft);
        FHint->SetDelay(5000);
    }
    // Over the middle of the panel's tab.
    if (TTabSheet* sheet = PanelTab(); sheet && sheet->PageControl()) {
        TPageControlEx* pages = sheet->PageControl();
        FHint->SetHotSpot(pages->mapToGlobal(pages->TabRect(pages->IndexOf(sheet)).center()));
    }
    FHint->ShowHint(hint);
}

void TChatFrm::SetLogText(const QString& Text) { reChatLog->setPlainText(Text); }

void TChatFrm::SetActive(bool Value)
{
    if (Value != FActive) {
        activationTimer->stop();
        FActive = Value;
        QPalette p = reChatLog->palette();
        p.setColor(QPalette::Base, palette().color(Value ? QPalette::Base : QPalette::Button));
        reChatLog->setPalette(p);
        if (Value) {
            SetSignals(Signals() & ~SignalBit(tsExclamation));
            lblNewMess->hide();
            if (lblIsTyping->isHidden())
                pnlOtherPartyActions->hide();
        }
    }
    UpdateButtons();
}

bool TChatFrm::MayWriteDuringCall() const
{
    IChatMainFrm* m = ChatMainFrm();
    return m && m->HasUseRight(QStringLiteral("writeDuringCall"));
}

void TChatFrm::UpdateButtons()
{
    IChatMainFrm* main = ChatMainFrm();
    TQxAgent* agent = Agent();
    TQxContact* active = agent ? agent->ActiveContact() : nullptr;
    btnDrop->setEnabled(FActive && Granted(afDropContact));
    const bool callActive = active && active->Media() == QLatin1String("call");
    btnSend->setEnabled((FActive && Granted(afSendChatEntry))
                        || (MayWriteDuringCall() && callActive && Granted(afSendChatEntry)));
    pbnCoBrowse->setEnabled(FActive && Granted(afCoBrowse));
    // Why co-browsing failed, on the button's panel; else the button's own hint.
    const QString reason
        = FActive && active ? active->GetUdataValue(QStringLiteral("coopErrorReason")) : QString();
    if (!reason.isEmpty()) {
        const QString text = CoBrowseErrorToText(reason);
        pnlForHint->setToolTip(text.toHtmlEscaped());
        pbnCoBrowse->setToolTip(QString());
        pbnCoBrowse->setAccessibleName(text);
    } else {
        pnlForHint->setToolTip(QString());
        pbnCoBrowse->setToolTip(QStringLiteral("Start co-browsing"));
        pbnCoBrowse->setAccessibleName(QStringLiteral("Start co-browsing"));
    }
    ShowHideInputCueText();
    if (TQxContact* mine = main ? main->ChatCurrentContact(FContactId) : nullptr) {
        const TContactStatus s = mine->ContactStatus();
        const bool hide = s == csWrapup || s == csDropped || s == csParkedDropped;
        reInput->setVisible(!hide);
        if (hide) {
            SetIsTyping(false);
            btnSend->setEnabled(false);
        }
    }
    btnTermWrapup->setEnabled(FActive && Granted(afTerminateWrapup));
    if (FActive && !Hidden() && !reInput->hasFocus() && isVisible())
        FocusOnEntryField();
}

QString TChatFrm::CueText() { return QStringLiteral("Writing in chat is not allowed in this state..."); }

void TChatFrm::ShowHideInputCueText()
{
    TQxAgent* agent = Agent();
    TQxContact* active = agent ? agent->ActiveContact() : nullptr;
    bool refused = Granted(afAcceptContact) || (Granted(afFeedback) && !Granted(afSendChatEntry));
    if (!refused && active && active->Media() == QLatin1String("call")) {
        const TCurrentContactsType t = active->CurrentContactsType();
        const bool pairedConsult
            = (t == ctConsultAgentOut || t == ctConsultOutbound) && active->PairedContactId() == FContactId;
        refused = !pairedConsult && Granted(afSendChatEntry) && !MayWriteDuringCall();
    }
    FIgnoreReInputChange = true;
    if (refused) {
        QPalette p = reInput->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Button));
        p.setColor(QPalette::Text, Qt::gray);
        reInput->setPalette(p);
        reInput->setReadOnly(true);
        if (reInput->toPlainText().trimmed().isEmpty() || FShowingCue) {
            QFont f = reInput->font();
            f.setItalic(true);
            reInput->setFont(f);
            reInput->setPlainText(CueText());
            FShowingCue = true;
        }
    } else {
        reInput->setPalette(QPalette());
        QFont f = reInput->font();
        f.setItalic(false);
        reInput->setFont(f);
        reInput->setReadOnly(false);
        if (FShowingCue || reInput->toPlainText().contains(CueText()))
            reInput->clear();
        FShowingCue = false;
    }
    FIgnoreReInputChange = false;
}

bool TChatFrm::InputIsEmpty() const
{
    // An input that shows the cue holds nothing of the agent's.
    const QString t = reInput->toPlainText().trimmed();
    return FShowingCue || t.isEmpty() || t == CueText();
}

void TChatFrm::reInputChange()
{
    if (FIgnoreReInputChange)
        return;
    if (!Granted(afSendChatEntry)) {
        if (!reInput->isReadOnly())
            reInputClick();
        return;
    }
    ApplyLimit();
    const bool empty = InputIsEmpty();
    if (empty != FEmptyEntry) {
        FEmptyEntry = empty;
        if (TQxAgent* a = Agent())
            a->Send(std::make_unique<MSendChatPenStatus>(FContactId, !empty));
    }
}

void TChatFrm::ApplyLimit()
{
    IChatMainFrm* m = ChatMainFrm();
    const int limit = m ? m->ChatEntryMaxLength() : 0;
    // 0 means no limit.
    if (limit <= 0 || reInput->toPlainText().size() <= limit)
        return;
    if (ISoundPlayer* p = SoundPlayer())
        p->WarningBeep();
    FIgnoreReInputChange = true;
    const QString kept = reInput->toPlainText().left(limit);
    reInput->setPlainText(kept);
    reInput->moveCursor(QTextCursor::End);
    FIgnoreReInputChange = false;
}

void TChatFrm::btnSendClick()
{
    // With automatic spelling the text goes once the check ends with OK (an empty input or the
    // cue is never checked: there is nothing to send).
    if (miAutoSpell->isVisible() && miAutoSpell->isChecked() && !InputIsEmpty())
        StartSpellCheck();
    else
        DoSend();
}

void TChatFrm::DoSend()
{
    const QString fn = QStringLiteral("DoSend");
    QPointer<TChatFrm> self(this);
    if (!Hidden() && !InputIsEmpty()) {
        TQxAgent* a = Agent();
        // The wait handles server messages: this panel may be closed before it returns. A refusal
        // ends the wait too, and fails like a time-out.
        const bool ok = a && a->SendLockAndWait(std::make_unique<MSendChatEntry>(FContactId, reInput->toPlainText()))
                        && !a->LastWaitRefused();
        if (!self)
            return;
        if (ok) {
            reInput->clear();
            SetSignals(Signals() & ~SignalBit(tsExclamation));
        } else {
            // The agent's text stays for another try.
            LogError(fn, QStringLiteral("Failed to send chat entry message"));
        }
    }
    if (self && reInput->isVisible())
        reInput->setFocus(Qt::OtherFocusReason);
}

void TChatFrm::btnTermWrapupClick()
{
    const QString fn = QStringLiteral("btnTermWrapupClick");
    IChatMainFrm* m = ChatMainFrm();
    if (!m || !m->ChatWrapupContact()) {
        Log(TLogType::Debug, Module, fn, QStringLiteral("Active contact is nil"));
        return;
    }
    TQxAgent* a = Agent();
    if (!a || !a->SendLockAndWait(std::make_unique<MTerminateWrapup>(FContactId)) || a->LastWaitRefused())
        LogError(fn, QStringLiteral("Failed to terminate Wrapup"));
}

void TChatFrm::btnDropClick()
{
    if (IChatMainFrm* m = ChatMainFrm())
        m->DropContactFromChat();
}

void TChatFrm::PanelEnter()
{
    activationTimer->start();
}

void TChatFrm::PanelExit() { activationTimer->stop(); }

void TChatFrm::OnDeactivate()
{
    if (FHint)
        FHint->Hide();
}

void TChatFrm::OnMove()
{
    if (FHint && FHint->isVisible())
        if (TTabSheet* sheet = PanelTab(); sheet && sheet->PageControl()) {
            TPageControlEx* pages = sheet->PageControl();
            FHint->SetHotSpot(pages->mapToGlobal(pages->TabRect(pages->IndexOf(sheet)).center()));
        }
}

void TChatFrm::reInputClick()
{
    activationTimer->stop();
    if (!FActive)
        if (IChatMainFrm* m = ChatMainFrm())
            m->ActivateChatContact(FContactId);
}

void TChatFrm::FocusOnEntryField()
{
    if (reInput->isVisible() && reInput->isEnabled())
        reInput->setFocus(Qt::OtherFocusReason);
    else
        reChatLog->setFocus(Qt::OtherFocusReason);
    QTextCursor c = reInput->textCursor();
    c.movePosition(QTextCursor::End);
    reInput->setTextCursor(c);
}

bool TChatFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == reInput && Event->type() == QEvent::FocusIn) {
        // The chat window's quick-text selector works on the input with the focus.
        if (auto* chat = qobject_cast<TChatMainFrm*>(window()); chat && chat->QTSelectorForChat())
            chat->QTSelectorForChat()->AssociateEditor(reInput, nullptr);
        ShowHideInputCueText();
    } else if (Watched == reInput && Event->type() == QEvent::FocusOut) {
        Log(TLogType::Debug, Module, QStringLiteral("reInputExit"), QStringLiteral("Calling ShowHideInputCueText"));
        ShowHideInputCueText();
    }
    if (Watched == reInput && Event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
                // Enter sends; it never makes a line.
                if ((FActive || MayWriteDuringCall()) && Granted(afSendChatEntry))
                    btnSendClick();
                return true;
            }
            if (k->modifiers() == Qt::ControlModifier) {
                reInput->textCursor().insertBlock();
                reInput->ensureCursorVisible();
                return true;
            }
        }
    }
    if (Event->type() == QEvent::MouseButtonPress
        && (Watched == reInput->viewport() || Watched == reChatLog->viewport()))
        reInputClick();
    return TBasePanel::eventFilter(Watched, Event);
}
