/*
 * Builds the work-item reader in OnCreate and shows what the setters hand it: a header, a plain
 * text and a link. The setters write straight to the widgets, so OnCreate must have run before
 * SetHeader, SetText or SetUrl. Both buttons act on the link SetUrl stored, and opening it goes
 * through OpenWorkItemLink, which checks the kind of target before the shell gets it. Focus
 * changes of the whole application arrive in FocusChanged, which picks out moves into the panel
 * and lets FrameEnter ask the host to turn to the contact.
 */
#include "agent/gui/mainpanels/WorkItemFrame.h"

#include "agent/gui/maincores/CurrentContactsCoreU.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"

#include "QxCommon/LogU.h"
#include "platform/shell/ShellU.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace
{

const QString Module = QStringLiteral("TWorkItemFrm");

// The hint of a long link: pieces of 50 characters, one per line.
QString LinkHint(const QString& Link)
{
    QStringList pieces;
    // A link of 120 characters gives pieces of 50, 50 and 20; an empty link gives no piece and so
    // an empty hint.
    for (qsizetype i = 0; i < Link.size(); i += 50)
        pieces << Link.mid(i, 50);
    return pieces.join(QLatin1Char('\n'));
}

} // namespace

bool OpenWorkItemLink(const QString& Link, const QString& Function)
{
    QUrl url;
    if (Link.trimmed().isEmpty())
        return false;
    // The check and the opening below both take the trimmed text, so what was classified is also
    // what the shell receives.
    if (ClassifyShellTarget(Link.trimmed(), url) != TShellTarget::Link) {
        Log(TLogType::Debug, Module, Function, QStringLiteral("Not opened: not a web or mail link: ") + Link);
        return false;
    }
    return ShellOpenFile(Link.trimmed(), false);
}

TWorkItemFrm::TWorkItemFrm(TPanelManager* Owner) : TBasePanel(Owner) {}

TWorkItemFrm::~TWorkItemFrm()
{
    // Children going away move the focus: nothing of this panel may answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
}

void TWorkItemFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(QStringLiteral("Work item"));
    // 0 stands for no contact: FrameEnter does nothing until SetContactID gives another value.
    FContactID = 0;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(50);
    auto* top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(22, 22, 22, 10);
    lblHeader = new QLabel(pnlTop);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    // The subject is the sender's text: never read as markup.
    lblHeader->setTextFormat(Qt::PlainText);
    top->addWidget(lblHeader);
    layout->addWidget(pnlTop);

    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    auto* body = new QVBoxLayout(pnlBody);
    body->setContentsMargins(22, 3, 22, 22);
    auto* pnlText = new QFrame(pnlBody);
    pnlText->setFrameShape(QFrame::Box);
    auto* textLayout = new QVBoxLayout(pnlText);
    textLayout->setContentsMargins(5, 5, 5, 5);
    reWorkItemText = new QTextEdit(pnlText);
    reWorkItemText->setObjectName(QStringLiteral("reWorkItemText"));
    reWorkItemText->setAccessibleName(QStringLiteral("Work item text"));
    reWorkItemText->setFrameShape(QFrame::NoFrame);
    reWorkItemText->setAcceptRichText(false);
    reWorkItemText->setReadOnly(true);
    // The Tab key passes over the read-only text; a click still focuses it, which can count as
    // entering the panel.
    reWorkItemText->setFocusPolicy(Qt::ClickFocus);
    reWorkItemText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Base and text colour are set together, so a dark desktop theme cannot leave light text on
    // the white ground.
    QPalette white = reWorkItemText->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    reWorkItemText->setPalette(white);
    textLayout->addWidget(reWorkItemText);
    body->addWidget(pnlText);
    // The stretch of 1 gives the body the height that the fixed 50 of the top and 33 of the bottom
    // leave over.
    layout->addWidget(pnlBody, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(33);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(22, 0, 22, 0);
    bottom->addStretch(1);
    btnCopy = new QPushButton(QStringLiteral("Copy link"), pnlBottom);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setFixedSize(80, 25);
    // Both buttons stay hidden until SetUrl gets a link that is not blank.
    btnCopy->hide();
    btnOpen = new QPushButton(QStringLiteral("Open link"), pnlBottom);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setFixedSize(80, 25);
    btnOpen->hide();
    bottom->addWidget(btnCopy, 0, Qt::AlignBottom);
    bottom->addWidget(btnOpen, 0, Qt::AlignBottom);
    layout->addWidget(pnlBottom);

    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    // Entering is the focus crossing the panel's border, never the window's activation.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });
}

void TWorkItemFrm::SetContactID(int Value)
{
    if (Value != FContactID)
        FContactID = Value;
}

void TWorkItemFrm::SetHeader(const QString& Value)
{
    lblHeader->setText(Value);
    lblHeader->setToolTip(PlainToolTip(Value));
    // A screen reader reads the hint as the description: the text itself, not the tool tip's markup.
    lblHeader->setAccessibleDescription(Value);
}

void TWorkItemFrm::SetText(const QString& Value)
{
    // Always plain: a text that looks like markup (or a rich-text document) shows as written.
    reWorkItemText->clear();
    reWorkItemText->setPlainText(Value);
}

void TWorkItemFrm::SetUrl(const QString& Value)
{
    // Trimmed before the test, so a link of blanks alone counts as none and hides both buttons.
    FContentUrl = Value.trimmed();
    const bool link = !FContentUrl.isEmpty();
    btnOpen->setVisible(link);
    btnCopy->setVisible(link);
    const QString hint = PlainToolTip(LinkHint(FContentUrl));
    btnOpen->setToolTip(hint);
    btnCopy->setToolTip(hint);
    // Read out whole, without the tool tip's markup and line breaks.
    btnOpen->setAccessibleDescription(FContentUrl);
    btnCopy->setAccessibleDescription(FContentUrl);
}

void TWorkItemFrm::SetTryActivateOnChange(bool Value)
{
    // Changes the flag alone: a focus already inside the panel triggers nothing until it leaves
    // and comes back.
    FTryActivateOnChange = Value;
}

void TWorkItemFrm::btnOpenClick()
{
    if (!FContentUrl.trimmed().isEmpty())
        OpenWorkItemLink(FContentUrl, QStringLiteral("btnOpenClick"));
}

void TWorkItemFrm::btnCopyClick()
{
    // Without a link the clipboard keeps what it had.
    if (!FContentUrl.trimmed().isEmpty())
        QApplication::clipboard()->setText(FContentUrl);
}

void TWorkItemFrm::FrameEnter()
{
    if (FContactID == 0)
        return;
    // Nothing of this panel is touched after the call, because the host's wait may close the
    // panel.
    if (IMainPanelHost* host = MainPanelHost())
        host->ActivateEmailContact(FContactID);
}

void TWorkItemFrm::FocusChanged(QWidget* Old, QWidget* Now)
{
    // Now is null when the focus goes to no widget of the application. A move between two
    // children, such as from the text to btnOpen, has Old inside the panel and does not count as
    // entering.
    if (!FTryActivateOnChange || !Now || !isAncestorOf(Now) || (Old && (Old == this || isAncestorOf(Old))))
        return;
    FrameEnter();
}
