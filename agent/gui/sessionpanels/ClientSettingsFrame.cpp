/*
 * Builds the page of an agent's client settings, fills it from the stored configuration and, on
 * OK, sends the planned changes to the application server one at a time. The constructor makes and
 * wires the controls, OnCreate adds the choices, and LoadSettings puts the stored values in. On
 * OK, ReadControls takes a snapshot, SaveWrites turns it into an ordered list, and btnCloseClick
 * works through that list before closing and refreshing the dependent panels. The indices recorded
 * at loading travel with the snapshot. The diagnostic text at the end is computed from a user
 * object alone, without the controls.
 */
#include "agent/gui/sessionpanels/ClientSettingsFrame.h"

#include "agent/gui/sessionpanels/InfoGuideU.h"
#include "agent/gui/sessionpanels/SessionPanelsHostU.h"

#include "agent/core/QxAgentFacadesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/mail/MailAccountAddressListU.h"
#include "agent/model/AnswerPortalU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/DynGroupBox.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/winmsg/WinMsg.h"
#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/ApplicationEventsU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace clientsettingscore;

namespace {

const QString Module = QStringLiteral("TClientSettingsFrm");
const QString SaveFunction = QStringLiteral("btnCloseClick");

TQxAgent* Agent() { return QxAgent(); }

// Null when there is no agent, no logged-on user, or a user object of another class, so callers
// test the result before using it.
TAgentUser* SessionUser()
{
    TQxAgent* agent = Agent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}

// Without an agent or a user the answer is false: a missing session holds no rights, and MayModify
// then makes the page read-only.
bool Has(const QString& Function, const QString& Right)
{
    TQxAgent* agent = Agent();
    const IQxAgentUser* user = agent ? agent->AgentUser() : nullptr;
    return user && user->HasFunction(Function, Right);
}

// A key that was never stored and one stored as empty text look the same to the callers: both give
// an empty string.
QString Setting(const QString& Key)
{
    TQxAgent* agent = Agent();
    const IQxAgentUser* user = agent ? agent->AgentUser() : nullptr;
    return user ? user->ClientConfiguration(Key).value_or(QString()) : QString();
}

// The comparison is exact, so "On", "true", "1" and an absent value count as off.
bool SettingOn(const QString& Key) { return Setting(Key) == QLatin1String("on"); }

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The width the spins' limit is taken from: the panel's screen, else the primary one.
int ScreenWidth(const QWidget* W)
{
    QScreen* s = W->screen() ? W->screen() : QGuiApplication::primaryScreen();
    // With no screen at all a width of 1300 stands in, so SpinMaximum still gets a positive width
    // to work from.
    return s ? s->geometry().width() : 1300;
}

// Hands the pointer back in its own type, so a control can be created, named and assigned in one
// expression.
template <class T>
T* Named(T* W, const char* Name)
{
    W->setObjectName(QLatin1String(Name));
    return W;
}

QCheckBox* Check(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* c = Named(new QCheckBox(QString::fromUtf8(Caption), Parent), Name);
    return c;
}

QRadioButton* Radio(QWidget* Parent, const char* Name, const char* Caption)
{
    return Named(new QRadioButton(QString::fromUtf8(Caption), Parent), Name);
}

QLabel* Label(QWidget* Parent, const char* Name, const char* Caption, QWidget* Buddy = nullptr)
{
    auto* l = Named(new QLabel(QString::fromUtf8(Caption), Parent), Name);
    // Fixed to plain text, so a caption that happens to contain markup characters is shown
    // literally instead of being parsed as rich text.
    l->setTextFormat(Qt::PlainText);
    if (Buddy)
        l->setBuddy(Buddy);
    return l;
}

TDynGroupBox* DynGroup(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* g = Named(new TDynGroupBox(Parent), Name);
    g->SetCaption(QString::fromUtf8(Caption));
    return g;
}

QGroupBox* Group(QWidget* Parent, const char* Name, const char* Caption)
{
    return Named(new QGroupBox(QString::fromUtf8(Caption), Parent), Name);
}

// Text broken at its blanks into lines no wider than Width (a word wider than that keeps a line
// of its own).
QString WrapAtBlanks(const QString& Text, const QFontMetrics& Fm, int Width)
{
    // Fills lines greedily. In a font of equal widths with room for 16 characters, "Open reply
    // when accepting mail" gives "Open reply when" (15) and "accepting mail" (14), because "Open
    // reply when accepting" would need 25. Runs of blanks collapse to one, since empty parts are
    // skipped.
    QStringList lines;
    QString line;
    for (const QString& word : Text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString tried = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test for an empty line keeps an overlong first word from pushing a blank line in
        // front of itself.
        if (!line.isEmpty() && Fm.horizontalAdvance(tried) > Width) {
            lines << line;
            line = word;
        } else {
            line = tried;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

// Whether Layout or one of the layouts in it places W.
bool LaidOutBy(QLayout* Layout, const QWidget* W)
{
    for (int i = 0; i < Layout->count(); ++i) {
        QLayoutItem* item = Layout->itemAt(i);
        if (item->widget() == W || (item->layout() && LaidOutBy(item->layout(), W)))
            return true;
    }
    return false;
}

// Runs Handler after the watched widget is resized.
class TResizeWatch : public QObject {
public:
    TResizeWatch(QObject* Parent, std::function<void()> Handler) : QObject(Parent), FHandler(std::move(Handler)) {}
    bool eventFilter(QObject* O, QEvent* E) override
    {
        // The event is passed on after the handler has run, so the watched widget still processes
        // its own resize.
        if (E->type() == QEvent::Resize && FHandler)
            FHandler();
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void()> FHandler;
};

// Shows Stored in an enumerated combo; a value it does not list shows Fallback. Gives the index
// shown.
int SelectEnum(QComboBox* Combo, const TEnumSetting& Setting, const QString& Stored, int Fallback)
{
    const int i = EnumIndex(Setting, Stored);
    Combo->setCurrentIndex(i >= 0 ? i : Fallback);
    return Combo->currentIndex();
}

} // namespace

// ---- the seconds edit ---------------------------------------------------------------------------

TSecondsEdit::TSecondsEdit(int Minimum, int Maximum, QWidget* Parent) : QSpinBox(Parent)
{
    setRange(Minimum, Maximum);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // The number follows every keystroke instead of waiting for Enter or the loss of focus.
    setKeyboardTracking(true);
}

// Gives the text as it stands, which may be empty; value() would still report a number then.
QString TSecondsEdit::Text() const { return lineEdit()->text(); }

void TSecondsEdit::SetText(const QString& Value)
{
    // setValue rewrites the displayed text, so the given text has to go in after it. In the other
    // order an empty text would be replaced by a number.
    setValue(Value.toInt());
    lineEdit()->setText(Value);
}

// Digits only, typed or pasted; a number above the maximum becomes the maximum; empty is allowed.
QValidator::State TSecondsEdit::validate(QString& Input, int& Pos) const
{
    // isDigit also accepts the digits of other scripts; the comparison with '9' shuts those out,
    // leaving 0 to 9.
    for (const QChar c : Input)
        if (!c.isDigit() || c.unicode() > '9')
            return QValidator::Invalid;
    if (Input.isEmpty())
        return QValidator::Acceptable;
    bool ok = false;
    const qlonglong v = Input.toLongLong(&ok);
    // A number too long for 64 bits fails to convert and is treated like one above the maximum.
    // With a maximum of 100, "150" and a string of thirty nines both become "100". The cursor goes
    // to the end, as the text may have become shorter.
    if (!ok || v > maximum()) {
        Input = QString::number(maximum());
        Pos = int(Input.size());
    }
    return QValidator::Acceptable;
}

int TSecondsEdit::valueFromText(const QString& Text) const
{
    // An empty edit keeps the last number as its value. Numbers below the minimum pass validate
    // and are raised here: in the range 1 to 9999, "0" gives 1.
    return Text.isEmpty() ? value() : std::clamp(Text.toInt(), minimum(), maximum());
}

// Nothing to repair: validate either accepts a text or rejects it and has no state in between.
void TSecondsEdit::fixup(QString&) const {}

// ---- the panel ----------------------------------------------------------------------------------

TClientSettingsFrm::TClientSettingsFrm(TPanelManager* Owner) : TBasePanel(Owner)
{
    sbSettings = Named(new QScrollArea(this), "sbSettings");
    // Made without a parent, because setWidget further down hands it to the scroll area, which
    // owns it from then on.
    pnlSettings = Named(new QWidget, "pnlSettings");
    pnlButtons = Named(new QWidget(this), "pnlButtons");
    btnClose = Named(new QPushButton(pnlButtons), "btnClose");
    btnCancel = Named(new QPushButton(pnlButtons), "btnCancel");
    QWidget* p = pnlSettings;
    auto* main = new QVBoxLayout(p);

    // Automatic answering.
    dgbAutoAnswer = DynGroup(p, "dgbAutoAnswer", "Answer/accept contacts automatically");
    {
        auto* g = new QGridLayout(dgbAutoAnswer);
        // The top margin equals the height of the collapsed box, so the contents start below the
        // part that stays visible when it is folded. The other collapsible boxes do the same.
        g->setContentsMargins(8, dgbAutoAnswer->CollapsedHeight(), 8, 4);
        lblDelay = Label(dgbAutoAnswer, "lblDelay", "Delay (seconds)");
        g->addWidget(lblDelay, 0, 1);
        for (size_t i = 0; i < AnswerRows.size(); ++i) {
            cbAcc[i] = new QCheckBox(S(AnswerRows[i].Caption), dgbAutoAnswer);
            cbAcc[i]->setObjectName(QStringLiteral("cbAcc") + S(AnswerRows[i].Control));
            udDelay[i] = new TSecondsEdit(0, 100, dgbAutoAnswer);
            udDelay[i]->setObjectName(QStringLiteral("udDelay") + S(AnswerRows[i].Control));
            // The edit has no label of its own, only the column heading, so a screen reader gets
            // the row's caption joined with that heading.
            udDelay[i]->setAccessibleName(S(AnswerRows[i].Caption) + QStringLiteral(" - ") + lblDelay->text());
            // Row 0 holds the heading, so entry i goes to row i + 1. WrapChoices counts on the
            // choice being in column 0 and its edit in a later column when it works out the room
            // for the caption.
            g->addWidget(cbAcc[i], int(i) + 1, 0);
            g->addWidget(udDelay[i], int(i) + 1, 1);
            // The signal also fires when LoadSettings changes a box, not just on a click. One
            // handler serves the whole set because it works out the state of all the delay edits
            // anew.
            connect(cbAcc[i], &QCheckBox::toggled, this, [this] { CallGuarded(this, [this] { cbAccCallIncQClick(); }); });
        }
    }
    main->addWidget(dgbAutoAnswer);

    cbAutoContactData = Check(p, "cbAutoContactData", "Show contact data automatically");
    cbFlash = Check(p, "cbFlash", "Flashing button");
    cbSound = Check(p, "cbSound", "Sound signal");
    cbAutoActivate = Check(p, "cbAutoActivate", "Activate Ixo Vazad on incoming contact");
    cbAlwaysOnTop = Check(p, "cbAlwaysOnTop", "Always on top");
    cbInquiryAwaitReady = Check(p, "cbInquiryAwaitReady", "Continue enquiry until ready agent is found");
    cbPhbCollapsed = Check(p, "cbPhbCollapsed", "Open address book expanded");
    cbAutoOkDialer = Check(p, "cbAutoOkDialer", "Auto-verify dialer connection");
    for (QCheckBox* c : {cbAutoContactData, cbFlash, cbSound, cbAutoActivate, cbAlwaysOnTop, cbInquiryAwaitReady,
                         cbPhbCollapsed, cbAutoOkDialer})
        main->addWidget(c);
    // A label and its field side by side; in a column too narrow for both the field goes below
    // its label rather than the page scrolling sideways.
    auto row = [&](QWidget* Parent, QBoxLayout* Into, QLabel* L, QWidget* W, QWidget* Extra = nullptr) {
        auto* f = new QFormLayout;
        f->setContentsMargins(0, 0, 0, 0);
        f->setRowWrapPolicy(QFormLayout::WrapLongRows);
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // The field sits in a horizontal layout of its own, so that an extra widget, such as the
        // browser's information icon, can stand in front of it while the field takes the remaining
        // width.
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        if (Extra)
            h->addWidget(Extra);
        h->addWidget(W, 1);
        f->addRow(L, h);
        Into->addLayout(f);
        (void)Parent;
    };
    seMaxVisChatPan = Named(new QSpinBox(p), "seMaxVisChatPan");
    lblMaxVisChatPan = Label(p, "lblMaxVisChatPan", "Number of chats to display", seMaxVisChatPan);
    row(p, main, lblMaxVisChatPan, seMaxVisChatPan);
    cbPreferredBrowser = Named(new QComboBox(p), "cbPreferredBrowser");
    lblPreferredBrowser = Label(p, "lblPreferredBrowser", "Web browser for co-browsing", cbPreferredBrowser);
    imgBrowserInfo = Named(new QLabel(p), "imgBrowserInfo");
    imgBrowserInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    // Stays hidden until cbPreferredBrowserSelect finds that the chosen browser has no path.
    imgBrowserInfo->hide();
    row(p, main, lblPreferredBrowser, cbPreferredBrowser, imgBrowserInfo);
    cbPreferredTerminal = Named(new QComboBox(p), "cbPreferredTerminal");
    lblPreferredTerminal = Label(p, "lblPreferredTerminal", "Handle Ixo calls in", cbPreferredTerminal);
    row(p, main, lblPreferredTerminal, cbPreferredTerminal);

    gbSupportFunctions = Group(p, "gbSupportFunctions", "Support functions");
    {
        auto* v = new QVBoxLayout(gbSupportFunctions);
        cbAutoMaxSupFunc = Check(gbSupportFunctions, "cbAutoMaxSupFunc", "Maximise support functions automatically");
        cbAutoMinSupFunc = Check(gbSupportFunctions, "cbAutoMinSupFunc", "Fit height to displayed support functions");
        seMaxVisSupFunc = Named(new QSpinBox(gbSupportFunctions), "seMaxVisSupFunc");
        lblMaxVisSupFunc =
            Label(gbSupportFunctions, "lblMaxVisSupFunc", "Number of support functions to display", seMaxVisSupFunc);
        v->addWidget(cbAutoMaxSupFunc);
        v->addWidget(cbAutoMinSupFunc);
        row(gbSupportFunctions, v, lblMaxVisSupFunc, seMaxVisSupFunc);
    }
    main->addWidget(gbSupportFunctions);

    gbUnifinder = Group(p, "gbUnifinder", "Unifinder");
    {
        auto* v = new QVBoxLayout(gbUnifinder);
        clbPhonebooks = Named(new QListWidget(gbUnifinder), "clbPhonebooks");
        // The list is capped in height and scrolls inside itself when there are more address books
        // than fit.
        clbPhonebooks->setMaximumHeight(90);
        lblPhonebooks = Label(gbUnifinder, "lblPhonebooks", "Address books to search in", clbPhonebooks);
        clbPhonebooks->setAccessibleName(lblPhonebooks->text());
        v->addWidget(lblPhonebooks);
        v->addWidget(clbPhonebooks);
        cbUfEmailFromAddress = Named(new QComboBox(gbUnifinder), "cbUfEmailFromAddress");
        cbUfEmailFromAddress->setToolTip(QStringLiteral("From address for operator mails sent from Unifinder"));
        lblUfEmailFromAddress = Label(gbUnifinder, "lblUfEmailFromAddress", "Email from address", cbUfEmailFromAddress);
        row(gbUnifinder, v, lblUfEmailFromAddress, cbUfEmailFromAddress);
        edtUfEmailSubject = Named(new QLineEdit(gbUnifinder), "edtUfEmailSubject");
        edtUfEmailSubject->setMaxLength(80);
        edtUfEmailSubject->setToolTip(QStringLiteral("Subject for operator mails sent from Unifinder"));
        lblUfEmailSubject = Label(gbUnifinder, "lblUfEmailSubject", "Email subject", edtUfEmailSubject);
        row(gbUnifinder, v, lblUfEmailSubject, edtUfEmailSubject);
    }
    main->addWidget(gbUnifinder);

    gbEmail = Group(p, "gbEmail", "Email");
    {
        auto* v = new QVBoxLayout(gbEmail);
        chMailAutoOpenReply = Check(gbEmail, "chMailAutoOpenReply", "Open reply when accepting mail");
        chMailAutoCloseAtSend = Check(gbEmail, "chMailAutoCloseAtSend", "Close contact when reply is sent");
        chMailReadAsText = Check(gbEmail, "chMailReadAsText", "Show received mail as plain text");
        v->addWidget(chMailAutoOpenReply);
        v->addWidget(chMailAutoCloseAtSend);
        v->addWidget(chMailReadAsText);
        cbMailWriteFmt = Named(new QComboBox(gbEmail), "cbMailWriteFmt");
        lblMailWriteFmt = Label(gbEmail, "lblMailWriteFmt", "Compose new mail in", cbMailWriteFmt);
        row(gbEmail, v, lblMailWriteFmt, cbMailWriteFmt);
        cbMailIncludeOriginal = Named(new QComboBox(gbEmail), "cbMailIncludeOriginal");
        lblMailIncludeOriginal =
            Label(gbEmail, "lblMailIncludeOriginal", "Quote original text on reply", cbMailIncludeOriginal);
        row(gbEmail, v, lblMailIncludeOriginal, cbMailIncludeOriginal);
        memMailSignature = Named(new QPlainTextEdit(gbEmail), "memMailSignature");
        memMailSignature->setMaximumHeight(70);
        lblMailSignature = Label(gbEmail, "lblMailSignature", "Signature", memMailSignature);
        memMailSignature->setAccessibleName(lblMailSignature->text());
        v->addWidget(lblMailSignature);
        v->addWidget(memMailSignature);
    }
    main->addWidget(gbEmail);

    gbScreenPop = Group(p, "gbScreenPop", "Screen Pop");
    {
        auto* v = new QVBoxLayout(gbScreenPop);
        cbPopManual = Check(gbScreenPop, "cbPopManual", "Manual screen pop available");
        lblPopAutomatic = Label(gbScreenPop, "lblPopAutomatic", "Automatic screen pop");
        v->addWidget(cbPopManual);
        v->addWidget(lblPopAutomatic);
        // The position joins these names to PopCaptions here and to PopKeys in LoadSettings.
        // Adding or moving a moment means changing all of them alike, or a box would load the
        // value of another.
        const char* names[] = {"cbPopBeforeAnsw", "cbPopAfterAnsw", "cbPopContactAct", "cbPopContactDrop",
                               "cbPopEndContact"};
        for (size_t i = 0; i < cbPop.size(); ++i) {
            cbPop[i] = Check(gbScreenPop, names[i], PopCaptions[i]);
            v->addWidget(cbPop[i]);
        }
    }
    main->addWidget(gbScreenPop);

    dgbDeactivate = DynGroup(p, "dgbDeactivate", "Minimise Ixo Vazad");
    {
        auto* v = new QVBoxLayout(dgbDeactivate);
        v->setContentsMargins(8, dgbDeactivate->CollapsedHeight(), 8, 4);
        // Radio buttons with the same parent exclude each other. Giving each pair its own box as
        // parent keeps the pairs independent although they share one page.
        rbOnAccept = Radio(dgbDeactivate, "rbOnAccept", "on accepting a contact");
        rbOnEnd = Radio(dgbDeactivate, "rbOnEnd", "on ending a contact");
        v->addWidget(rbOnAccept);
        v->addWidget(rbOnEnd);
    }
    main->addWidget(dgbDeactivate);

    dgbAutoGuide = DynGroup(p, "dgbAutoGuide", "Auto-search in guide");
    {
        auto* v = new QVBoxLayout(dgbAutoGuide);
        v->setContentsMargins(8, dgbAutoGuide->CollapsedHeight(), 8, 4);
        cbGuide = Named(new QComboBox(dgbAutoGuide), "cbGuide");
        lblGuide = Label(dgbAutoGuide, "lblGuide", "Default guide", cbGuide);
        row(dgbAutoGuide, v, lblGuide, cbGuide);
        rbGuidePreAns = Radio(dgbAutoGuide, "rbGuidePreAns", "Show before answer");
        rbGuidePostAns = Radio(dgbAutoGuide, "rbGuidePostAns", "Show after answer");
        v->addWidget(rbGuidePreAns);
        v->addWidget(rbGuidePostAns);
    }
    main->addWidget(dgbAutoGuide);

    dgbFAQ = DynGroup(p, "dgbFAQ", "Auto-search in knowledge portal");
    {
        auto* v = new QVBoxLayout(dgbFAQ);
        v->setContentsMargins(8, dgbFAQ->CollapsedHeight(), 8, 4);
        cbFAQ = Named(new QComboBox(dgbFAQ), "cbFAQ");
        lblFAQ = Label(dgbFAQ, "lblFAQ", "Default portal", cbFAQ);
        row(dgbFAQ, v, lblFAQ, cbFAQ);
        // Both name lists follow the order of PortalMediumCaptions and PortalMediumKeys; the index
        // is the sole link between a combo, its label and its stored key.
        const char* combos[] = {"cbFAQCallInc", "cbFAQCallOut", "cbFAQEmailInc", "cbFAQChatInc"};
        const char* labels[] = {"lblFAQCallInc", "lblFAQCallOut", "lblFAQEmailInc", "lblFAQChatInc"};
        for (size_t i = 0; i < cbFAQMedium.size(); ++i) {
            cbFAQMedium[i] = Named(new QComboBox(dgbFAQ), combos[i]);
            cbFAQMedium[i]->addItems(PortalMediumSetting().Items);
            lblFAQMedium[i] = Label(dgbFAQ, labels[i], PortalMediumCaptions[i], cbFAQMedium[i]);
            row(dgbFAQ, v, lblFAQMedium[i], cbFAQMedium[i]);
        }
        // This signal also fires for changes made by code. LoadSettings therefore blocks it while
        // it refills the list and calls the handler itself once at the end.
        connect(cbFAQ, &QComboBox::currentIndexChanged, this, [this] { CallGuarded(this, [this] { cbFAQChange(); }); });
    }
    main->addWidget(dgbFAQ);

    dgbAutoIV = DynGroup(p, "dgbAutoIV", "Auto-search in Interaction View");
    {
        auto* v = new QVBoxLayout(dgbAutoIV);
        v->setContentsMargins(8, dgbAutoIV->CollapsedHeight(), 8, 4);
        rbIVPreAns = Radio(dgbAutoIV, "rbIVPreAns", "Show before answer");
        rbIVPostAns = Radio(dgbAutoIV, "rbIVPostAns", "Show after answer");
        v->addWidget(rbIVPreAns);
        v->addWidget(rbIVPostAns);
    }
    main->addWidget(dgbAutoIV);

    dgbAutoPause = DynGroup(p, "dgbAutoPause", "Activate after automatic pause");
    {
        auto* g = new QGridLayout(dgbAutoPause);
        g->setContentsMargins(8, dgbAutoPause->CollapsedHeight(), 8, 4);
        lblPauseDelay = Label(dgbAutoPause, "lblPauseDelay", "Delay (seconds)");
        cbAutoPauseNoAnsw = Check(dgbAutoPause, "cbAutoPauseNoAnsw", "On non-answered contact after");
        // The pause edits start at 1, unlike the answer delays, where 0 is a valid entry.
        udAutoPauseNoAnsw = Named(new TSecondsEdit(1, 9999, dgbAutoPause), "udAutoPauseNoAnsw");
        cbAutoPauseDelfai = Check(dgbAutoPause, "cbAutoPauseDelfai", "On other errors after");
        udAutoPauseDelfai = Named(new TSecondsEdit(1, 9999, dgbAutoPause), "udAutoPauseDelfai");
        udAutoPauseNoAnsw->setAccessibleName(cbAutoPauseNoAnsw->text() + QStringLiteral(" - ") + lblPauseDelay->text());
        udAutoPauseDelfai->setAccessibleName(cbAutoPauseDelfai->text() + QStringLiteral(" - ") + lblPauseDelay->text());
        g->addWidget(lblPauseDelay, 0, 1);
        g->addWidget(cbAutoPauseNoAnsw, 1, 0);
        g->addWidget(udAutoPauseNoAnsw, 1, 1);
        g->addWidget(cbAutoPauseDelfai, 2, 0);
        g->addWidget(udAutoPauseDelfai, 2, 1);
        for (QCheckBox* c : {cbAutoPauseNoAnsw, cbAutoPauseDelfai})
            connect(c, &QCheckBox::toggled, this, [this] { CallGuarded(this, [this] { cbAutoPauseNoAnswClick(); }); });
    }
    main->addWidget(dgbAutoPause);

    dgbQLogoutMemory = DynGroup(p, "dgbQLogoutMemory", "Remember Login specific queues");
    {
        auto* v = new QVBoxLayout(dgbQLogoutMemory);
        v->setContentsMargins(8, dgbQLogoutMemory->CollapsedHeight(), 8, 4);
        rbQMemoryAlways = Radio(dgbQLogoutMemory, "rbQMemoryAlways", "Always");
        rbQMemorySession = Radio(dgbQLogoutMemory, "rbQMemorySession", "During current session");
        v->addWidget(rbQMemoryAlways);
        v->addWidget(rbQMemorySession);
    }
    main->addWidget(dgbQLogoutMemory);

    dgbTrayQInfo = DynGroup(p, "dgbTrayQInfo", "Show queue status info");
    {
        auto* v = new QVBoxLayout(dgbTrayQInfo);
        v->setContentsMargins(8, dgbTrayQInfo->CollapsedHeight(), 8, 4);
        cbTrayQInfoFlash = Check(dgbTrayQInfo, "cbTrayQInfoFlash", "Flash tray icon when queue situation");
        v->addWidget(cbTrayQInfoFlash);
    }
    main->addWidget(dgbTrayQInfo);
    // Takes up spare height at the end, so the boxes stay together at the top on a tall panel.
    main->addStretch(1);

    sbSettings->setFrameShape(QFrame::NoFrame);
    sbSettings->setWidgetResizable(true);
    // Narrower than its contents the panel scrolls sideways too: no text is cut at its edge. The
    // choices' captions and the delay columns' headings wrap first, so a narrow column rarely needs
    // it.
    sbSettings->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (QLabel* l : {lblDelay, lblPauseDelay})
        l->setWordWrap(true);
    // The viewport is watched rather than the panel, since its width is the one WrapChoices
    // measures and it also changes when a vertical scroll bar comes or goes. The watch is a child
    // of the panel, so the captured pointer does not outlive it.
    sbSettings->viewport()->installEventFilter(new TResizeWatch(this, [this] { WrapChoices(); }));
    sbSettings->setWidget(pnlSettings);
    // The boxes are as wide as their longest choice.
    for (QComboBox* c : pnlSettings->findChildren<QComboBox*>())
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    // The buttons lie outside the scroll area, which takes all the stretch, so they stay in view
    // however far the page is scrolled.
    all->addWidget(sbSettings, 1);
    all->addWidget(pnlButtons);

    connect(btnClose, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnCloseClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CallGuarded(this, [this] { btnCancelClick(); }); });
    // activated is emitted for a choice by the user, not for setCurrentIndex, which is why
    // LoadSettings calls the handler itself.
    connect(cbPreferredBrowser, &QComboBox::activated, this,
            [this] { CallGuarded(this, [this] { cbPreferredBrowserSelect(); }); });
}

TClientSettingsFrm::~TClientSettingsFrm() = default;

// Runs on each resize of the viewport and starts from the full caption every time, so a page that
// grows wider gets its captions back on one line.
void TClientSettingsFrm::WrapChoices()
{
    // A caption wider than the room the page leaves it breaks at its blanks: the room is the
    // page's visible width less the margins of the boxes the choice sits in on both sides (they
    // keep as much on the right as on the left), its box and, in a grid's first column, the
    // column beside. Only the choices the page's layouts place (a box's own title stays whole).
    const int page = sbSettings->viewport()->width();
    for (QAbstractButton* b : pnlSettings->findChildren<QAbstractButton*>()) {
        QLayout* home = b->parentWidget() ? b->parentWidget()->layout() : nullptr;
        // Leaves out other buttons and any check box or radio button that its parent's layout does
        // not place.
        if ((!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b)) || !home || !LaidOutBy(home, b))
            continue;
        // The full caption is set aside on the first visit, because text() later holds the line
        // breaks. A caption changed with setText after that is overwritten at the next resize
        // unless this property is changed too.
        if (!b->property("ixoCaption").isValid()) {
            b->setProperty("ixoCaption", b->text());
            b->setAccessibleName(b->text());
        }
        const QString caption = b->property("ixoCaption").toString();
        int beside = 0;
        if (auto* g = qobject_cast<QGridLayout*>(b->parentWidget() ? b->parentWidget()->layout() : nullptr)) {
            // With a widget found in the grid, these receive its position; the loop below then
            // reuses them for the other items, so the button's own column is tested before they
            // are overwritten.
            int row = 0, col = 0, rows = 0, cols = 0;
            if (const int at = g->indexOf(b); at >= 0)
                g->getItemPosition(at, &row, &col, &rows, &cols);
            if (col == 0)
                for (int i = 0; i < g->count(); ++i) {
                    // The other columns are measured over all rows, not just the button's own,
                    // because a grid column is as wide as its widest widget. Hidden widgets are
                    // left out, as they take no space.
                    g->getItemPosition(i, &row, &col, &rows, &cols);
                    if (QWidget* w = g->itemAt(i)->widget(); w && col > 0 && !w->isHidden())
                        beside = std::max(beside, w->minimumSizeHint().width() + g->horizontalSpacing());
                }
        }
        QStyleOptionButton o;
        o.initFrom(b);
        const int box = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, &o, b)
                        + b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &o, b) + 4;
        int indent = 0;
        // Adds up the left margins from the parent up to the viewport, leaving the viewport itself
        // out. Containers without a layout contribute nothing.
        for (QWidget* w = b->parentWidget(); w && w != sbSettings->viewport(); w = w->parentWidget())
            if (w->layout())
                indent += w->layout()->contentsMargins().left() + w->contentsMargins().left();
        // For example, a page of 300 with margins adding up to 17, a neighbour needing 60 and an
        // indicator needing 23 leaves 300 - 34 - 60 - 23 = 183 for the caption.
        const int room = page - 2 * indent - beside - box;
        // Without positive room, as on a page that is still very small, the caption stays whole
        // instead of being broken after every word.
        const QString shown = room > 0 && b->fontMetrics().horizontalAdvance(caption) > room
                                  ? WrapAtBlanks(caption, b->fontMetrics(), room)
                                  : caption;
        // A new text asks for a new layout, and this runs inside a resize, so the text is set just
        // when the wrapping has changed.
        if (b->text() != shown)
            b->setText(shown);
    }
}

// Decides twice: OnCreate disables the controls without this right, and btnCloseClick then closes
// without saving.
bool TClientSettingsFrm::MayModify() const { return Has(QStringLiteral("clientSetOwn"), QStringLiteral("modify")); }

void TClientSettingsFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetShouldBeRememberedOnClose(true);
    // The tab that shows the caption is made after this hook: the caption follows once it is.
    SetCaption(QStringLiteral("Settings"));
    QMetaObject::invokeMethod(this, [this] { SetCaption(QStringLiteral("Settings")); }, Qt::QueuedConnection);
    btnClose->setText(QStringLiteral("OK"));
    btnCancel->setText(QStringLiteral("Cancel"));

    // The choices must be in before LoadSettings, which selects by index. The items keep the order
    // of the setting's Values, so a combo index can be used directly as an index there.
    cbPreferredTerminal->addItems(TerminalSetting().Items);
    cbPreferredBrowser->addItems(BrowserSetting().Items);
    cbMailWriteFmt->addItems(MailFormatSetting().Items);
    cbMailIncludeOriginal->addItems(MailQuoteSetting().Items);

    FMailAddresses = std::make_unique<TMailAccountAddressList>();
    // A null list leaves the combo without entries; nothing can be selected then, and ReadControls
    // hands over an empty address.
    if (const TStringList* all = FMailAddresses->GetForAccount(QString()))
        for (int i = 0; i < all->Count(); ++i)
            cbUfEmailFromAddress->addItem((*all)[i]);
    // With their choices in, no box is narrower than its longest one (the panel scrolls sideways).
    for (QComboBox* c : pnlSettings->findChildren<QComboBox*>())
        c->setMinimumWidth(c->sizeHint().width());

    // Comes before LoadSettings, which reads its values through the user object and would
    // otherwise show what that object held earlier.
    if (TAgentUser* user = SessionUser())
        user->UpdateClientConfigurations();
    LoadSettings();
    // Has to follow LoadSettings, because loading enables controls according to their own rights
    // and also creates the address book entries that are to be disabled.
    if (!MayModify())
        DisableAll();
    // Kept until OnDestroy stores it again under the same panel name; 0 is not written back there.
    FDesiredHeight = TAgentRegistry().GetSupportFunctionDesiredHeight(Name());
}

void TClientSettingsFrm::OnDestroy()
{
    // Like every support panel, the height is kept only while heights fit the shown panels: a
    // height stored with the setting off would come back right after its own save cleared them.
    if (FDesiredHeight != 0 && SettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), FDesiredHeight);
    TBasePanel::OnDestroy();
}

void TClientSettingsFrm::DisableAll()
{
    // Disabling a box disables what it contains as well. The plain group boxes are not in this
    // list, so that the address book list and the signature in them can still be scrolled.
    for (QWidget* g : std::initializer_list<QWidget*>{dgbAutoAnswer, dgbDeactivate, dgbAutoGuide, dgbFAQ, dgbAutoIV,
                                                      dgbAutoPause, dgbQLogoutMemory, dgbTrayQInfo})
        g->setEnabled(false);
    for (QWidget* w : pnlSettings->findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QSpinBox*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w))
            w->setEnabled(false);
    }
    // The entries are disabled one by one instead of the list, which leaves its scroll bar usable.
    for (int i = 0; i < clbPhonebooks->count(); ++i)
        clbPhonebooks->item(i)->setFlags(clbPhonebooks->item(i)->flags() & ~Qt::ItemIsEnabled);
    btnCancel->setEnabled(false);
    // Read-only rather than disabled, so a long signature can still be scrolled and copied. The
    // button colour as background marks it as not editable. The OK button stays enabled and just
    // closes the page.
    memMailSignature->setReadOnly(true);
    QPalette pal = memMailSignature->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    memMailSignature->setPalette(pal);
}

// Puts the stored values into the controls. Some steps depend on earlier ones: edits are enabled
// after their boxes are ticked, and the indices recorded as shown are taken after the combos have
// settled.
void TClientSettingsFrm::LoadSettings()
{
    // May be null. The settings then read as empty, and the portal and address book lists stay
    // empty.
    TAgentUser* user = SessionUser();

    // 1. Automatic answering.
    bool anyFlag = false;
    for (size_t i = 0; i < AnswerRows.size(); ++i) {
        const bool on = SettingOn(S(AnswerRows[i].Flag));
        anyFlag |= on;
        cbAcc[i]->setChecked(on);
        // Row 0 needs no right; the others need the right to execute their function. A missing
        // right greys the row out but does not untick it, so the stored flag stays visible.
        cbAcc[i]->setEnabled(i == 0 || Has(S(AnswerRows[i].Function), QStringLiteral("execute")));
        // Delays are plain numbers; one that is none loads as 0.
        bool ok = false;
        const QString stored = Setting(S(AnswerRows[i].Delay));
        // "12" loads as 12; an empty value loads as 0 silently, while "abc" loads as 0 and leaves
        // a log entry.
        const int delay = stored.toInt(&ok);
        if (!ok && !stored.isEmpty())
            Log(TLogType::Debug, Module, QStringLiteral("LoadSettings"),
                S(AnswerRows[i].Delay) + QStringLiteral(" is no number"), {stored});
        udDelay[i]->SetText(QString::number(ok ? delay : 0));
    }
    // The box has no key of its own in this step: it is ticked as soon as one row is on.
    dgbAutoAnswer->SetChecked(anyFlag);
    // Needed besides the signal, since a box that was off and stays off emits nothing, and its
    // delay edit would remain enabled.
    cbAccCallIncQClick();

    // 2. Plain check boxes.
    const std::pair<QCheckBox*, const char*> plain[] = {
        {cbAutoContactData, "auto_contactdata"}, {cbFlash, "flash_tl"},
        {cbSound, "sound_tl"},                   {cbAutoActivate, "auto_activate_tl"},
        {cbAlwaysOnTop, "always_on_top"},        {cbInquiryAwaitReady, "inq_await_ready"},
        {cbPhbCollapsed, "phb_collapsed"},       {cbAutoOkDialer, "auto_ok_dialer"},
        {cbAutoMaxSupFunc, "auto_max_supfun"},   {cbAutoMinSupFunc, "auto_min_supfunc"},
        {cbPopManual, "pop_manual"}};
    for (const auto& [box, key] : plain)
        box->setChecked(SettingOn(S(key)));

    // 3. Spins.
    const int maximum = SpinMaximum(ScreenWidth(this));
    for (const auto& [spin, key] : {std::pair<QSpinBox*, const char*>{seMaxVisSupFunc, "max_vis_sup_func"},
                                    std::pair<QSpinBox*, const char*>{seMaxVisChatPan, "max_vis_chat_pan"}}) {
        // The range goes first, because setValue cuts a number to the range in force; a spin box
        // starts with 0 to 99.
        spin->setRange(2, maximum);
        spin->setValue(SpinValue(Setting(S(key)), maximum));
    }

    // 4. Screen-pop moments.
    for (size_t i = 0; i < cbPop.size(); ++i)
        cbPop[i]->setChecked(SettingOn(S(PopKeys[i])));

    // 5. Minimise.
    rbOnEnd->setChecked(SettingOn(QStringLiteral("deact_on_end")));
    rbOnAccept->setChecked(!rbOnEnd->isChecked());
    dgbDeactivate->SetChecked(SettingOn(QStringLiteral("deact_on_accept")) || SettingOn(QStringLiteral("deact_on_end")));

    // 6. Interaction view.
    const bool iv = Has(QStringLiteral("ivAll"), QStringLiteral("view")) ||
                    Has(QStringLiteral("ivByErrand"), QStringLiteral("view"));
    // Either of the two viewing rights is enough. Without them the box is hidden and also
    // unticked, so the snapshot does not report it as switched on.
    dgbAutoIV->setVisible(iv);
    if (iv) {
        rbIVPreAns->setChecked(SettingOn(QStringLiteral("iv_act_bef_ans")));
        rbIVPostAns->setChecked(!rbIVPreAns->isChecked());
        dgbAutoIV->SetChecked(SettingOn(QStringLiteral("iv_act_bef_ans")) || SettingOn(QStringLiteral("iv_act_aft_ans")));
    } else {
        dgbAutoIV->SetChecked(false);
    }

    // 7. Guide.
    const bool guides = Has(QStringLiteral("guide"), QStringLiteral("view")) && TInfoGuideLoader::LoadFromDB(cbGuide);
    dgbAutoGuide->setVisible(guides);
    if (guides) {
        bool ok = false;
        int id = Setting(QStringLiteral("guide")).toInt(&ok);
        if (!ok)
            id = -1;
        int found = -1;
        // Stops at the first guide with the stored id. An id that is no longer offered leaves the
        // box unticked with the first guide preselected as a suggestion.
        for (int i = 0; i < cbGuide->count() && found < 0; ++i)
            if (TInfoGuideLoader::GuideOf(cbGuide, i)->Id() == id)
                found = i;
        dgbAutoGuide->SetChecked(found >= 0);
        cbGuide->setCurrentIndex(found >= 0 ? found : 0);
        rbGuidePreAns->setChecked(SettingOn(QStringLiteral("guide_before_ans")));
        rbGuidePostAns->setChecked(!rbGuidePreAns->isChecked());
    } else {
        dgbAutoGuide->SetChecked(false);
    }

    // 8. Knowledge portal.
    {
        // clear and the first addItem change the current index, and each change would run
        // cbFAQChange on a half-filled list.
        const QSignalBlocker block(cbFAQ);
        cbFAQ->clear();
        // The cast is unchecked, so the list has to consist of TAnswerPortal objects; null entries
        // are passed over. The portal's ID is stored as item data for the lookup below and for
        // saving.
        if (user)
            for (TQxObject* o : user->AnswerPortalList())
                if (auto* portal = static_cast<TAnswerPortal*>(o))
                    cbFAQ->addItem(portal->Name(), portal->ID());
    }
    dgbFAQ->setVisible(cbFAQ->count() > 0);
    bool ok = false;
    int portal = Setting(QStringLiteral("qxans_portal")).toInt(&ok);
    if (!ok)
        portal = -1;
    // With portals 3 and 7 listed, a stored "7" gives index 1 and ticks the box. A stored "9"
    // gives -1: the box stays unticked and the first portal is merely displayed. Negative numbers
    // and text that is no number count as no portal.
    const int portalIndex = portal >= 0 ? cbFAQ->findData(portal) : -1;
    dgbFAQ->SetChecked(portalIndex >= 0);
    {
        const QSignalBlocker block(cbFAQ);
        cbFAQ->setCurrentIndex(portalIndex >= 0 ? portalIndex : (cbFAQ->count() > 0 ? 0 : -1));
    }
    // Called by hand because the signal was blocked. It sets the medium combos, so their indices
    // may be recorded only after it.
    cbFAQChange();
    for (size_t i = 0; i < cbFAQMedium.size(); ++i)
        FMediumsShown[i] = cbFAQMedium[i]->currentIndex();

    // 9. Automatic pause.
    const TPause noAnswer = PauseLoad(Setting(QStringLiteral("paus_time_noansw")));
    const TPause delFail = PauseLoad(Setting(QStringLiteral("paus_time_delfai")));
    cbAutoPauseNoAnsw->setChecked(noAnswer.Checked);
    udAutoPauseNoAnsw->SetText(QString::number(noAnswer.Seconds));
    cbAutoPauseDelfai->setChecked(delFail.Checked);
    udAutoPauseDelfai->SetText(QString::number(delFail.Seconds));
    dgbAutoPause->SetChecked(noAnswer.Checked || delFail.Checked);
    cbAutoPauseNoAnswClick();

    // 10. The panel manager maximises by the setting at once.
    if (TPanelManager* m = PanelManager())
        m->SetAutoMaximizePanels(SettingOn(QStringLiteral("auto_max_supfun")));

    // 11. Terminal and browser.
    FTerminalShown = SelectEnum(cbPreferredTerminal, TerminalSetting(), Setting(S(TerminalSetting().Key)), 0);
    FBrowserShown = SelectEnum(cbPreferredBrowser, BrowserSetting(), Setting(S(BrowserSetting().Key)), 0);
    cbPreferredBrowserSelect();

    // 12. Mail.
    chMailAutoOpenReply->setChecked(SettingOn(QStringLiteral("email_open_reply")));
    chMailAutoCloseAtSend->setChecked(SettingOn(QStringLiteral("email_auto_end")));
    chMailReadAsText->setChecked(SettingOn(QStringLiteral("email_read_plain")));
    memMailSignature->setPlainText(Setting(QStringLiteral("email_signature")));
    const QString mailFormat = Setting(S(MailFormatSetting().Key));
    // A stored format that counts as plain is looked up as "plain_text", whatever its spelling; a
    // value that is not listed falls back to the second entry.
    FMailFormatShown = SelectEnum(cbMailWriteFmt, MailFormatSetting(),
                                  MailFormatIsPlain(mailFormat) ? QStringLiteral("plain_text") : mailFormat, 1);
    FMailQuoteShown = SelectEnum(cbMailIncludeOriginal, MailQuoteSetting(), Setting(S(MailQuoteSetting().Key)), 0);
    // isHidden is asked rather than isVisible, which would be false while the panel itself has not
    // been shown yet. Either of the two mail rights is enough.
    gbEmail->setEnabled(!gbEmail->isHidden() && (Has(QStringLiteral("emailIncPush"), QStringLiteral("execute")) ||
                                                 Has(QStringLiteral("emailIncPull"), QStringLiteral("execute"))));

    // 13. Queue memory.
    const QString memory = Setting(QStringLiteral("q_logout_memory"));
    dgbQLogoutMemory->SetChecked(memory != QLatin1String("never"));
    rbQMemoryAlways->setChecked(memory == QLatin1String("always"));
    rbQMemorySession->setChecked(memory != QLatin1String("always"));

    // Tray.
    dgbTrayQInfo->SetChecked(SettingOn(QStringLiteral("tray_q_info")));
    cbTrayQInfoFlash->setChecked(SettingOn(QStringLiteral("tray_q_info_flsh")));

    // 14. Phone books.
    clbPhonebooks->clear();
    if (user)
        for (TQxObject* book : user->AllPhonebooks()) {
            // An item made with the list as its parent inserts itself and belongs to the list. The
            // visible name is for the user; the database name goes into the item data, because
            // that is what ReadControls collects.
            auto* item = new QListWidgetItem(book->GuiName(), clbPhonebooks);
            item->setData(Qt::UserRole, book->DBName());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(book->Value() == QLatin1String("true") ? Qt::Checked : Qt::Unchecked);
        }

    // 15. From address and subject.
    cbUfEmailFromAddress->setCurrentIndex(cbUfEmailFromAddress->findText(Setting(QStringLiteral("uf_email_adr"))));
    edtUfEmailSubject->setText(Setting(QStringLiteral("uf_email_subj")));
}

// A delay can be edited when its row is ticked and the right for the row is held, by the same rule
// as in LoadSettings, with row 0 exempt.
void TClientSettingsFrm::cbAccCallIncQClick()
{
    for (size_t i = 0; i < AnswerRows.size(); ++i)
        udDelay[i]->setEnabled(cbAcc[i]->isChecked() && (i == 0 || Has(S(AnswerRows[i].Function), QStringLiteral("execute"))));
}

// A disabled edit keeps its number, and ReadControls still reads it together with the state of its
// check box.
void TClientSettingsFrm::cbAutoPauseNoAnswClick()
{
    udAutoPauseNoAnsw->setEnabled(cbAutoPauseNoAnsw->isChecked());
    udAutoPauseDelfai->setEnabled(cbAutoPauseDelfai->isChecked());
}

void TClientSettingsFrm::cbFAQChange()
{
    // Every portal of the agent's list is an answer portal.
    const bool answerPortal = cbFAQ->currentIndex() >= 0;
    for (size_t i = 0; i < cbFAQMedium.size(); ++i) {
        // Without a portal the medium choices have no meaning, so they are greyed out with their
        // labels and set to the first entry.
        lblFAQMedium[i]->setEnabled(answerPortal);
        cbFAQMedium[i]->setEnabled(answerPortal);
        if (answerPortal) {
            // The stored value is read anew on every change of portal, so it replaces a medium
            // choice that has not been saved yet. If the stored value is not listed, the current
            // choice stays.
            const int stored = EnumIndex(PortalMediumSetting(), Setting(S(PortalMediumKeys[i])));
            if (stored >= 0)
                cbFAQMedium[i]->setCurrentIndex(stored);
            else if (cbFAQMedium[i]->currentIndex() < 0)
                cbFAQMedium[i]->setCurrentIndex(0);
        } else {
            cbFAQMedium[i]->setCurrentIndex(0);
        }
    }
}

void TClientSettingsFrm::cbPreferredBrowserSelect()
{
    // Hidden first, so that every early return below leaves no warning from an earlier choice
    // behind.
    imgBrowserInfo->hide();
    const int i = cbPreferredBrowser->currentIndex();
    // The first entry is not looked up, and the upper bound keeps the index within Values.
    if (i <= 0 || i >= BrowserSetting().Values.size())
        return;
    TAgentUser* user = SessionUser();
    if (user && user->GetBrowserPath(BrowserSetting().Values[i]).isEmpty()) {
        imgBrowserInfo->setToolTip(QStringLiteral("The selected web browser cannot be found among the installed applications.") +
                                   QLatin1Char('\n') + QStringLiteral("The default browser will be used.[14070]"));
        imgBrowserInfo->show();
    }
}

void TClientSettingsFrm::btnCancelClick() { SelfClose(); }

// Copies the state of the controls without judging or changing anything; which values are worth
// writing is left to SaveWrites.
TControls TClientSettingsFrm::ReadControls() const
{
    TControls c;
    c.AutoActivate = cbAutoActivate->isChecked();
    c.AnswerGroup = dgbAutoAnswer->Checked();
    for (size_t i = 0; i < AnswerRows.size(); ++i) {
        c.AnswerFlags[i] = cbAcc[i]->isChecked();
        // The text is taken rather than the number, so that an emptied edit arrives as empty and
        // not as its last value.
        c.Delays[i] = udDelay[i]->Text();
    }
    c.MaxSupFunc = QString::number(seMaxVisSupFunc->value());
    c.MaxChat = QString::number(seMaxVisChatPan->value());
    c.PhbCollapsed = cbPhbCollapsed->isChecked();
    c.AutoOkDialer = cbAutoOkDialer->isChecked();
    c.Browser = cbPreferredBrowser->currentIndex();
    c.BrowserShown = FBrowserShown;
    c.Terminal = cbPreferredTerminal->currentIndex();
    c.TerminalShown = FTerminalShown;
    c.AutoContactData = cbAutoContactData->isChecked();
    c.Flash = cbFlash->isChecked();
    c.Sound = cbSound->isChecked();
    c.PopManual = cbPopManual->isChecked();
    for (size_t i = 0; i < cbPop.size(); ++i)
        c.Pops[i] = cbPop[i]->isChecked();
    c.DeactGroup = dgbDeactivate->Checked();
    c.OnAccept = rbOnAccept->isChecked();
    c.OnEnd = rbOnEnd->isChecked();
    c.AlwaysOnTop = cbAlwaysOnTop->isChecked();
    c.AutoMaxSupFun = cbAutoMaxSupFunc->isChecked();
    c.AutoMinSupFunc = cbAutoMinSupFunc->isChecked();
    c.InqAwaitReady = cbInquiryAwaitReady->isChecked();
    c.QMemoryGroup = dgbQLogoutMemory->Checked();
    c.QMemoryAlways = rbQMemoryAlways->isChecked();
    c.TrayGroup = dgbTrayQInfo->Checked();
    c.TrayFlash = cbTrayQInfoFlash->isChecked();
    c.IVGroup = dgbAutoIV->Checked();
    c.IVBefore = rbIVPreAns->isChecked();
    c.IVAfter = rbIVPostAns->isChecked();
    // Reported apart from the tick, so a box the user cannot reach can be told from one that was
    // unticked. isHidden looks at this box alone, whatever the state of the panel around it.
    c.GuideEnabled = dgbAutoGuide->isEnabled() && !dgbAutoGuide->isHidden();
    // Without a selected guide GuideId keeps the default it has in TControls; PortalId below works
    // the same way.
    if (TInfoGuide* g = TInfoGuideLoader::GuideOf(cbGuide, cbGuide->currentIndex()))
        c.GuideId = g->Id();
    c.GuideGroup = dgbAutoGuide->Checked();
    c.GuideBefore = rbGuidePreAns->isChecked();
    c.PortalEnabled = dgbFAQ->isEnabled() && !dgbFAQ->isHidden();
    if (cbFAQ->currentIndex() >= 0)
        c.PortalId = cbFAQ->currentData().toInt();
    c.PortalGroup = dgbFAQ->Checked();
    for (size_t i = 0; i < cbFAQMedium.size(); ++i)
        c.Mediums[i] = cbFAQMedium[i]->currentIndex();
    c.MediumsShown = FMediumsShown;
    // Collects the database names of the ticked books in list order. btnCloseClick passes the same
    // list on to the user object.
    for (int i = 0; i < clbPhonebooks->count(); ++i)
        if (clbPhonebooks->item(i)->checkState() == Qt::Checked)
            c.Phonebooks << clbPhonebooks->item(i)->data(Qt::UserRole).toString();
    c.EmailAddress = cbUfEmailFromAddress->currentIndex() >= 0 ? cbUfEmailFromAddress->currentText() : QString();
    c.EmailSubject = edtUfEmailSubject->text();
    c.PauseGroup = dgbAutoPause->Checked();
    c.PauseNoAnswer = udAutoPauseNoAnsw->Text();
    c.PauseDelFail = udAutoPauseDelfai->Text();
    c.PauseNoAnswerChecked = cbAutoPauseNoAnsw->isChecked();
    c.PauseDelFailChecked = cbAutoPauseDelfai->isChecked();
    c.MailOpenReply = chMailAutoOpenReply->isChecked();
    c.MailAutoEnd = chMailAutoCloseAtSend->isChecked();
    c.MailReadPlain = chMailReadAsText->isChecked();
    c.MailFormat = cbMailWriteFmt->currentIndex();
    c.MailFormatShown = FMailFormatShown;
    c.MailQuote = cbMailIncludeOriginal->currentIndex();
    c.MailQuoteShown = FMailQuoteShown;
    c.Signature = memMailSignature->toPlainText();
    return c;
}

// The log gets the key and the value, while the user sees the readable label and the reason.
void TClientSettingsFrm::ReportRefusal(const TSettingWrite& Write, const QString& Reason)
{
    Log(TLogType::Debug, Module, SaveFunction, Write.Key + QStringLiteral(" could not be set to "), {Write.Value});
    ShowInformationFmt(QString(), QStringLiteral("The changes to \"%s\" could not be saved because: %s"),
                       {Write.Label, Reason});
}

bool TClientSettingsFrm::SaveSetting(const TSettingWrite& Write)
{
    TAppSrvConn* conn = AppSrvConn();
    TQxAgent* agent = Agent();
    const QString user = agent && agent->AgentUser() ? agent->AgentUser()->UserName() : QString();
    // 0 means success. A missing connection counts as -1 and takes the same path as an error from
    // the server.
    const int code = conn ? conn->ClientSettingsChange(user, Write.Key, Write.Value) : -1;
    if (code == 0)
        return true;
    // The user is told here already, so a caller that gets false can simply go on with the next
    // write.
    ReportRefusal(Write, GetSPErrorText(QStringLiteral("AClientSettingsChangeByAgent"), code));
    return false;
}

// A refused or failed setting does not stop the ones after it, and the page closes in the end all
// the same. An exception, however, ends the loop and leaves the page open.
void TClientSettingsFrm::btnCloseClick()
{
    if (!MayModify()) {
        SelfClose();
        return;
    }
    TQxAgent* agent = Agent();
    TAgentUser* user = SessionUser();
    ISessionPanelsHost* host = SessionPanelsHost();
    // Taken once at the start: the loop, and the steps that follow SelfClose, work from this copy
    // and not from the controls.
    const TControls controls = ReadControls();
    // The second argument lets SaveWrites look up stored values. The order of its list counts,
    // because markers stand among the writes for steps due at that point.
    const QList<TSettingWrite> writes = SaveWrites(controls, [](const QString& Key) { return Setting(Key); });
    bool anyWritten = false;
    bool clearHeights = false;
    // Remembers the entry being worked on, so the handler below can name it if something throws.
    const TSettingWrite* current = nullptr;
    try {
        for (const TSettingWrite& w : writes) {
            current = &w;
            // A marker writes no key and just triggers its step. For the tray, a ticked box with
            // the queue status off runs the show action and then the hide action; an unticked box
            // resets the icon; a ticked box with the status already on needs nothing.
            if (w.Marker) {
                if (w.After == TAfter::TrayStep && host) {
                    if (controls.TrayGroup && !host->QStatusOn()) {
                        host->ExecuteAction(QStringLiteral("actShowQStatus"));
                        host->ExecuteAction(QStringLiteral("actHideQStatus"));
                    } else if (!controls.TrayGroup) {
                        host->ResetTrayIcon();
                    }
                } else if (w.After == TAfter::ClearExcludedDomains && user) {
                    user->FExcludedDomainsOnServiceLogin.Clear();
                }
                continue;
            }
            // Rejected before any call to the server: the user sees the reason, and the entry does
            // not count as written.
            if (!w.Refusal.isEmpty()) {
                ReportRefusal(w, w.Refusal);
                continue;
            }
            if (!SaveSetting(w))
                continue;
            anyWritten = true;
            // Reached after the server has accepted the value, so a follow-up action never applies
            // a setting that was not saved.
            switch (w.After) {
            case TAfter::ApplyAutoMaximize:
                if (TPanelManager* m = PanelManager())
                    m->SetAutoMaximizePanels(w.Value == QLatin1String("on"));
                break;
            case TAfter::ClearHeights:
                // Just noted here; the heights are cleared after SelfClose.
                clearHeights = true;
                break;
            case TAfter::PreferredTerminal:
                if (agent)
                    agent->Send(std::make_unique<MSetPreferredTerminal>(w.Value));
                break;
            default:
                break;
            }
        }
        // Must come before SelfClose and the steps behind it, because they read new values through
        // Setting: the number of columns below and the test of auto_min_supfunc in OnDestroy.
        if (anyWritten && user)
            user->UpdateClientConfigurations();
    } catch (const std::exception& e) {
        // The text names user, key and value, for instance "agent1,flash_tl,on". Settings written
        // before the exception stay written, as nothing here takes them back.
        const QString params = (user ? user->UserName() : QString()) + QLatin1Char(',') +
                               (current ? current->Key : QString()) + QLatin1Char(',') +
                               (current ? current->Value : QString());
        throw EQxDatabaseException::CreateFromException(e, Module, QStringLiteral("ChangeInDB"),
                                                        QStringLiteral("AClientSettingsChangeDefault"), params, nullptr);
    }

    // Looks at the planned writes and not at their outcome; markers are left out.
    auto differed = [&writes](const char* Key) {
        return std::any_of(writes.begin(), writes.end(),
                           [Key](const TSettingWrite& w) { return !w.Marker && w.Key == QLatin1String(Key); });
    };
    SelfClose();
    if (differed("max_vis_sup_func"))
        if (TPanelManager* m = PanelManager()) {
            bool ok = false;
            // Read from the refreshed settings rather than from the snapshot; a value that is no
            // number gives 2, the lower limit of the spin box.
            int columns = Setting(QStringLiteral("max_vis_sup_func")).toInt(&ok);
            if (!ok)
                columns = 2;
            // Posted, not sent: the call returns at once, and the manager handles the message
            // later from its queue.
            winmsg::PostMessage(m->Handle(), 0x402, 0, winmsg::LPARAM(columns));
        }
    if (differed("max_vis_chat_pan") && host)
        host->RefreshChatPanelManagerPanels();
    if (differed("uf_phonebooks")) {
        // The user object gets the new selection before the host is told to update, so a host that
        // asks for it then finds the new one.
        if (user)
            user->SetUnifinderPhonebooks(controls.Phonebooks);
        if (host)
            host->UpdateSearchedPhonebooks();
    }
    // The registry is touched only when a saved setting asked for it, and a failure is logged
    // without bothering the user.
    if (clearHeights && !TAgentRegistry().ClearDesiredHeights())
        Log(TLogType::Debug, Module, SaveFunction, QStringLiteral("Desired heights could not be cleared in registry"));
    if (agent && agent->AgentUser())
        Log(TLogType::Debug, Module, SaveFunction, QStringLiteral("Client settings after closing settings form:"),
            {GetAllSettingsAsString(*agent->AgentUser())});
}

// ---- the diagnostic text -----------------------------------------------------------------------

namespace {

QString Bool(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

// Collects the entries of the diagnostic text for one given user, who need not be the user of the
// session. It keeps a reference, so that user has to outlive it.
class TText {
public:
    explicit TText(const IQxAgentUser& User) : FUser(User) {}
    QString Setting(const char* Key) const
    {
        return FUser.ClientConfiguration(QLatin1String(Key)).value_or(QString());
    }
    // On as the settings count it: exactly "on" ("ON" is off).
    bool On(const char* Key) const { return Setting(Key) == QLatin1String("on"); }
    bool Has(const char* Function, const char* Right) const
    {
        return FUser.HasFunction(QLatin1String(Function), QLatin1String(Right));
    }
    void Add(const QString& Label, const QString& Name, const QString& Value)
    {
        // Add("Sound signal", "cbSound.Checked", "true") appends a new indented line reading
        // "Sound signal (cbSound.Checked) = true, ". The comma follows the last entry as well.
        FOut += QStringLiteral("\r\n\t") + Label + QStringLiteral(" (") + Name + QStringLiteral(") = ") + Value +
                QStringLiteral(", ");
    }
    void Add(const char* Label, const char* Name, const QString& Value)
    {
        Add(QString::fromUtf8(Label), QString::fromUtf8(Name), Value);
    }
    QString Result() const { return QStringLiteral("All client settings:") + FOut; }

private:
    const IQxAgentUser& FUser;
    QString FOut;
};

// An empty automatic pause counts as 30 seconds, switched off.
QString PauseValue(const QString& Stored)
{
    return Stored.isEmpty() ? QStringLiteral("-30") : Stored;
}

} // namespace

// Works from the configuration and rights of the given user and touches no control, so it can run
// after the page has closed. It derives many states itself, so a change to those rules in
// LoadSettings has to be repeated here.
QString TClientSettingsFrm::GetAllSettingsAsString(const IQxAgentUser& User)
{
    TText t(User);
    for (const TAnswerRow& r : AnswerRows)
        t.Add(QString::fromUtf8(r.Caption), QStringLiteral("cbAcc%1.Checked").arg(QLatin1String(r.Control)),
              Bool(t.On(r.Flag)));
    // A row with an empty function name is skipped, as there is no right to report for it.
    for (const TAnswerRow& r : AnswerRows)
        if (*r.Function)
            t.Add(QString::fromUtf8(r.Caption), QStringLiteral("cbAcc%1.Enabled").arg(QLatin1String(r.Control)),
                  Bool(t.Has(r.Function, "execute")));
    // Shows the stored text, so a delay that is no number appears as it is, although the page
    // would display 0.
    for (const TAnswerRow& r : AnswerRows)
        t.Add(QLatin1String(r.Delay), QStringLiteral("udDelay%1.Position").arg(QLatin1String(r.Control)),
              t.Setting(r.Delay));

    // The control names and captions are written out again here and do not follow a change made in
    // the constructor.
    const struct {
        const char* Key;
        const char* Control;
        const char* Caption;
    } checks[] = {
        {"auto_activate_tl", "cbAutoActivate", "Activate Ixo Vazad on incoming contact"},
        {"auto_contactdata", "cbAutoContactData", "Show contact data automatically"},
        {"flash_tl", "cbFlash", "Flashing button"},
        {"sound_tl", "cbSound", "Sound signal"},
        {"auto_max_supfun", "cbAutoMaxSupFunc", "Maximise support functions automatically"},
        {"auto_min_supfunc", "cbAutoMinSupFunc", "Fit height to displayed support functions"},
        {"phb_collapsed", "cbPhbCollapsed", "Open address book expanded"},
        {"auto_ok_dialer", "cbAutoOkDialer", "Auto-verify dialer connection"},
    };
    for (const auto& c : checks)
        t.Add(QString::fromUtf8(c.Caption), QLatin1String(c.Control) + QStringLiteral(".Checked"), Bool(t.On(c.Key)));

    const struct {
        const char* Key;
        const char* Name;
    } texts[] = {{"pref_terminal", "cbPreferredTerminal.Text"},
                 {"pref_ext_browser", "cbPreferredBrowser.Text"},
                 {"uf_email_adr", "cbUfEmailFromAddress.Text"},
                 {"uf_email_subj", "edtUfEmailSubject.Text"}};
    // These are the stored values, not the item texts the combos would show for them.
    for (const auto& x : texts)
        t.Add(x.Key, x.Name, t.Setting(x.Key));

    const QString noAnswer = PauseValue(t.Setting("paus_time_noansw"));
    const QString delFail = PauseValue(t.Setting("paus_time_delfai"));
    // A leading minus means switched off: "45" is reported as checked, "-45" as not checked. The
    // position is printed with its sign, and an empty value appears as "-30".
    t.Add("On non-answered contact after", "cbAutoPauseNoAnsw.Checked", Bool(!noAnswer.startsWith(QLatin1Char('-'))));
    t.Add("On non-answered contact after", "udAutoPauseNoAnsw.Position", noAnswer);
    t.Add("On other errors after", "cbAutoPauseDelfai.Checked", Bool(!delFail.startsWith(QLatin1Char('-'))));
    t.Add("On other errors after", "udAutoPauseDelfai.Position", delFail);

    const struct {
        const char* Key;
        const char* Control;
        const char* Caption;
    } pops[] = {
        {"pop_manual", "cbPopManual", "Manual screen pop available"},
        {"pop_before_answ", "cbPopBeforeAnsw", "Before answer"},
        {"pop_after_answ", "cbPopAfterAnsw", "After answer"},
        {"pop_contact_act", "cbPopContactAct", "At contact activation"},
        {"pop_contact_drop", "cbPopContactDrop", "Before wrap-up"},
        {"pop_end_contact", "cbPopEndContact", "After wrap-up"},
    };
    for (const auto& p : pops)
        t.Add(QString::fromUtf8(p.Caption), QLatin1String(p.Control) + QStringLiteral(".Checked"), Bool(t.On(p.Key)));

    // As on the page, the two buttons come from one key: accepting is reported whenever ending is
    // not on.
    const bool onEnd = t.On("deact_on_end");
    t.Add("on ending a contact", "rbOnEnd.Checked", Bool(onEnd));
    t.Add("on accepting a contact", "rbOnAccept.Checked", Bool(!onEnd));
    t.Add("Minimise Ixo Vazad", "dgbDeactivate.Checked", Bool(t.On("deact_on_accept")));

    const bool ivVisible = t.Has("ivAll", "view") || t.Has("ivByErrand", "view");
    const bool ivBefore = t.On("iv_act_bef_ans");
    t.Add("Auto-search in Interaction View", "dgbAutoIV.Visible", Bool(ivVisible));
    t.Add("Auto-search in Interaction View", "dgbAutoIV.Checked", Bool(ivBefore || t.On("iv_act_aft_ans")));
    t.Add("Show before answer", "rbIVPreAns.Checked", Bool(ivBefore));
    t.Add("Show after answer", "rbIVPostAns.Checked", Bool(!ivBefore));

    bool ok = false;
    const int guide = t.Setting("guide").toInt(&ok);
    const bool guideBefore = t.On("guide_before_ans");
    // Only the right is tested here, not whether any guides could be loaded, as the name of the
    // entry says. Likewise the tick below needs just a number from 0 up, even if the page no
    // longer offers that guide.
    t.Add("Auto-search in guide", "dgbAutoGuide.Visible - no check GetGuides", Bool(t.Has("guide", "view")));
    t.Add("Auto-search in guide", "dgbAutoGuide.Checked", Bool(ok && guide >= 0));
    t.Add("guide", "guideID", t.Setting("guide"));
    t.Add("Show before answer", "rbGuidePreAns.Checked", Bool(guideBefore));
    t.Add("Show after answer", "rbGuidePostAns.Checked", Bool(!guideBefore));

    // toInt sets the flag on success and on failure, so the one from the guide can be reused. The
    // portal list is not consulted; a number from 0 up is enough.
    const int portal = t.Setting("qxans_portal").toInt(&ok);
    t.Add("Auto-search in knowledge portal", "dgbFAQ.Checked", Bool(ok && portal >= 0));
    t.Add("qxans_portal", "portalID", t.Setting("qxans_portal"));
    t.Add("IVR calls", "qxans_call_inc", t.Setting("qxans_call_inc"));
    t.Add("Callback", "qxans_call_out", t.Setting("qxans_call_out"));
    t.Add("Email", "qxans_email_inc", t.Setting("qxans_email_inc"));
    t.Add("Chat", "qxans_chat_inc", t.Setting("qxans_chat_inc"));

    // The pauses appear once more without the default put in, so a pause that was never stored can
    // be told from a stored "-30".
    t.Add("paus_time_noansw", "PAUS_TIME_NOANSW", t.Setting("paus_time_noansw"));
    t.Add("paus_time_delfai", "PAUS_TIME_DELFAI", t.Setting("paus_time_delfai"));

    t.Add("always_on_top", "cbAlwaysOnTop.Checked", Bool(t.On("always_on_top")));
    t.Add("inq_await_ready", "cbInquiryAwaitReady.Checked", Bool(t.On("inq_await_ready")));
    t.Add("email_open_reply", "chMailAutoOpenReply.Checked", Bool(t.On("email_open_reply")));
    t.Add("email_auto_end", "chMailAutoCloseAtSend.Checked", Bool(t.On("email_auto_end")));
    t.Add("email_read_plain", "chMailReadAsText.Checked", Bool(t.On("email_read_plain")));
    t.Add("email_comp_fmt", "cbMailWriteFmt.Text", t.Setting("email_comp_fmt"));
    t.Add("email_incl_orig", "cbMailIncludeOriginal.Text", t.Setting("email_incl_orig"));
    t.Add("email_signature", "memMailSignature.Text", t.Setting("email_signature"));
    t.Add("q_logout_memory", "Remember Login specific queues", t.Setting("q_logout_memory"));
    t.Add("tray_q_info", "dgbTrayQInfo.Checked", Bool(t.On("tray_q_info")));
    t.Add("tray_q_info_flsh", "cbTrayQInfoFlash.Checked", Bool(t.On("tray_q_info_flsh")));
    return t.Result();
}
