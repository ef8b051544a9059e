/*
 * Runs the main window that edits server connections kept in a registry store. Create picks the
 * user's or the machine's settings, connects the handlers and loads the connections into
 * QxConnections; it has to succeed before the window is used. ShowConnectionDetails copies the
 * selected connection into the controls, and the controls' handlers copy edits back into that
 * object and call SetTouched. SaveSettings checks the connections, WriteConnections rewrites them
 * in one batch, and the list is then loaded again. The grids hold plain pointers into
 * QxConnections, so rows must go before the objects they show.
 */
#include "config-utility/MainForm.h"

#include "platform/tapi/TapiServiceAddress.h"

#include "config-utility/ConfigConstantsU.h"
#include "config-utility/ConnectionAddressForm.h"
#include "config-utility/TessalySystem.h"
#include "config-utility/frmChooseMode.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"
#include "gui/dialogs/AboutForm.h"
#include "gui/grid/QxGridFrameU.h"
#include "platform/registry/WinPath.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace tessaly;

namespace {

const QString kLastSessionKey = QStringLiteral("\\Software\\Ixo\\%s\\GUI\\LastSession\\");

// Hints show "\r" as a line break; the texts keep it.
QString HintText(const QString& Text)
{
    QString t = Text;
    return t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// An empty or unknown text gives index -1 from findText, which clears the selection instead of
// leaving the former entry standing. Signals are blocked so that code listening to the box does
// not take this for a choice by the user.
void SetComboText(QComboBox* Box, const QString& Text)
{
    QSignalBlocker block(Box);
    Box->setCurrentIndex(Box->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The connection list over the details: the first item takes Share of the height (rounded),
// the second the rest, whatever their size hints ask (stretch factors only share what is left
// over after the hints).
class TSplitLayout : public QLayout {
public:
    // Margins are zero because setGeometry and Least work on the whole rectangle and do not
    // subtract any.
    TSplitLayout(QWidget* Parent, double Share) : QLayout(Parent), FShare(Share) { setContentsMargins(0, 0, 0, 0); }
    // A layout owns its items, and QLayout does not free those kept by a subclass. takeAt(0)
    // returns null once the list is empty, which ends the loop; the widgets belong to their parent
    // and stay.
    ~TSplitLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    // The order of adding decides the parts: the first item gets Share, the second the rest.
    // setGeometry does not place further items.
    void addItem(QLayoutItem* Item) override { FItems.append(Item); }
    int count() const override { return int(FItems.size()); }
    // value gives null for an index out of range, which is how Qt finds the end when it walks a
    // layout.
    QLayoutItem* itemAt(int Index) const override { return FItems.value(Index); }
    QLayoutItem* takeAt(int Index) override
    {
        return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
    }
    QSize sizeHint() const override { return Least(&QLayoutItem::sizeHint); }
    QSize minimumSize() const override { return Least(&QLayoutItem::minimumSize); }
    // The second item starts where the first ends and takes the exact remainder, so rounding
    // leaves no gap. At a height of 600 and a share of 0.327 the first gets 196 and the second
    // 404. The share holds even while the second item is hidden.
    void setGeometry(const QRect& Rect) override
    {
        QLayout::setGeometry(Rect);
        const int first = qRound(FShare * Rect.height());
        if (FItems.size() > 0)
            FItems[0]->setGeometry(QRect(Rect.left(), Rect.top(), Rect.width(), first));
        if (FItems.size() > 1)
            FItems[1]->setGeometry(QRect(Rect.left(), Rect.top() + first, Rect.width(), Rect.height() - first));
    }

private:
    // The least height at which each item, at its share, still gets the size asked: the split
    // stays exact, the page grows instead of squeezing the details below their minimum.
    QSize Least(QSize (QLayoutItem::*Of)() const) const
    {
        // Each item's height is scaled up to the total height at which its share suffices, and the
        // larger total wins. With a share of 0.327, a list asking 100 needs 307 and details asking
        // 300 need 447, so the result is 447: the list then gets 146 and the details 301.
        QSize s(0, 0);
        for (int i = 0; i < FItems.size() && i < 2; ++i) {
            const QSize asked = (FItems[i]->*Of)();
            // A hidden item asks for no height and must not count. The test below for a share of 0
            // or less avoids a division by zero.
            const double share = i == 0 ? FShare : 1.0 - FShare;
            // One pixel more for the rounding of the first item's part.
            const int height = asked.height() <= 0 || share <= 0 ? 0 : int(std::ceil(asked.height() / share)) + 1;
            s = QSize(std::max(s.width(), asked.width()), std::max(s.height(), height));
        }
        return s;
    }
    QList<QLayoutItem*> FItems;
    double FShare;
};

// Holds the details' caption without a layout: the caption changes with every connection shown,
// and a label in the page's layout would lay out and repaint the whole window each time. The
// strip is one text line high and as wide as its place.
class TCaptionStrip : public QWidget {
public:
    explicit TCaptionStrip(QWidget* Parent) : QWidget(Parent)
    {
        // The ignored width keeps a long connection name from widening the window; such a caption
        // is cut at the strip's edge.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // Takes the label over as a child and places it by hand, as no layout does. setParent hides a
    // label already shown, so this belongs to building time, before the window appears.
    void SetLabel(QLabel* Label)
    {
        FLabel = Label;
        Label->setParent(this);
        Label->setGeometry(rect());
    }
    QSize sizeHint() const override
    {
        // Taking the larger of the two heights keeps the strip from collapsing while the label has
        // no text. Without a label it takes no room.
        return QSize(0, FLabel ? std::max(FLabel->minimumSizeHint().height(), FLabel->fontMetrics().height()) : 0);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Does the part of a layout: without it the label would keep the size it got in SetLabel.
    void resizeEvent(QResizeEvent*) override
    {
        if (FLabel)
            FLabel->setGeometry(rect());
    }

private:
    QLabel* FLabel = nullptr;
};

// The driver list: opening it widens the drop-down to its longest entry.
class TDriverComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // Measured at each opening because the entries change with the provider.
        SetComboDropDownWidth(this, 0);
        QComboBox::showPopup();
    }
};

} // namespace

// Builds the widgets; the settings are read and the connection page's handlers connected later, in
// Create. System is kept by reference and must outlive the window.
TMainFrm::TMainFrm(ITessalySystem& System, QWidget* Parent) : QMainWindow(Parent), FSystem(System)
{
    setObjectName(QStringLiteral("MainFrm"));
    BuildWindow();
    ConnectionAddressFrm = new TConnectionAddressFrm(this);
}

// The child widgets are deleted in the QWidget base, after the members of this class, so a filled
// grid would outlive FDummy.
TMainFrm::~TMainFrm()
{
    // The grids point at the connections and the dummy: empty them first.
    cggDetails->Clear();
    cggConnections->Clear();
}

// ---- building --------------------------------------------------------------------------------

void TMainFrm::BuildWindow()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    // The pages scroll when the screen is smaller than they need (a large scale or large fonts on
    // a small screen); Save below them stays in view.
    sbMain = new QScrollArea(central);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setWidgetResizable(true);
    sbMain->setFrameShape(QFrame::NoFrame);
    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    sbMain->setWidget(pcMain);
    tsConnections = new QWidget;
    tsConnections->setObjectName(QStringLiteral("tsConnections"));
    tsLogging = new QWidget;
    tsLogging->setObjectName(QStringLiteral("tsLogging"));
    // The tabs are added without text; SetTexts names them by index, 0 and 1, so this order must
    // match the one there.
    pcMain->addTab(tsConnections, QString());
    pcMain->addTab(tsLogging, QString());
    btnSave = new QPushButton(central);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(sbMain, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    layout->addLayout(bottom);

    actSave = new QAction(this);
    actSave->setObjectName(QStringLiteral("actSave"));
    actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actRevert = new QAction(this);
    actRevert->setObjectName(QStringLiteral("actRevert"));
    actRevert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    actAbout = new QAction(this);
    actAbout->setObjectName(QStringLiteral("actAbout"));
    actQuit = new QAction(this);
    actQuit->setObjectName(QStringLiteral("actQuit"));
    actQuit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mitmFile"));
    file->addAction(actSave);
    file->addAction(actRevert);
    file->addAction(actAbout);
    file->addAction(actQuit);
    addAction(actSave);
    addAction(actRevert);
    // The button goes through the action, so the button, the menu and the shortcut share one path
    // into SaveSettings.
    connect(btnSave, &QPushButton::clicked, actSave, &QAction::trigger);
    connect(actSave, &QAction::triggered, this, [this] { SaveSettings(); });
    connect(actRevert, &QAction::triggered, this, &TMainFrm::Revert);
    connect(actAbout, &QAction::triggered, this, &TMainFrm::About);
    // Quit closes the window instead of ending the program, so closeEvent gets to ask about
    // unsaved changes.
    connect(actQuit, &QAction::triggered, this, &QWidget::close);

    BuildConnectionsPage();
    BuildLogPage();
    setMinimumSize(517, 602);
}

void TMainFrm::BuildConnectionsPage()
{
    auto named = [](QWidget* W, const char* Name) {
        W->setObjectName(QLatin1String(Name));
        return W;
    };
    cggConnections = new TQxGridFrame(tsConnections);
    named(cggConnections, "cggConnections");
    btnSetDefaultConnection = new QPushButton(tsConnections);
    named(btnSetDefaultConnection, "btnSetDefaultConnection");
    btnNewConnection = new QPushButton(tsConnections);
    named(btnNewConnection, "btnNewConnection");
    btnRemoveConnection = new QPushButton(tsConnections);
    named(btnRemoveConnection, "btnRemoveConnection");
    pnlDetails = new QWidget(tsConnections);
    named(pnlDetails, "pnlDetails");
    lblConnectionDetails = new QLabel(pnlDetails);
    named(lblConnectionDetails, "lblConnectionDetails");
    pcConnectionDetails = new QTabWidget(pnlDetails);
    named(pcConnectionDetails, "pcConnectionDetails");

    // The grid and the buttons move into one panel, since the split layout gives each part of the
    // height to a single item.
    pnlConnectionList = new QWidget(tsConnections);
    named(pnlConnectionList, "pnlConnectionList");
    cggConnections->setParent(pnlConnectionList);
    btnSetDefaultConnection->setParent(pnlConnectionList);
    btnNewConnection->setParent(pnlConnectionList);
    btnRemoveConnection->setParent(pnlConnectionList);
    // Passing tsConnections installs the layout on the page; the list gets 32.7 percent of the
    // height and the details the rest.
    auto* top = new TSplitLayout(tsConnections, 0.327);
    auto* list = new QHBoxLayout(pnlConnectionList);
    list->addWidget(cggConnections, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnSetDefaultConnection);
    buttons->addWidget(btnNewConnection);
    buttons->addWidget(btnRemoveConnection);
    buttons->addStretch(1);
    list->addLayout(buttons);
    top->addWidget(pnlConnectionList);
    top->addWidget(pnlDetails);
    auto* details = new QVBoxLayout(pnlDetails);
    details->setContentsMargins(0, 0, 0, 0);
    auto* caption = new TCaptionStrip(pnlDetails);
    caption->SetLabel(lblConnectionDetails);
    details->addWidget(caption);
    details->addWidget(pcConnectionDetails, 1);

    tsConnectionEndPoints = named(new QWidget, "tsConnectionEndPoints");
    tsAgent = named(new QWidget, "tsAgent");
    tsVistrel = named(new QWidget, "tsVistrel");
    tsSingleSignOn = named(new QWidget, "tsSingleSignOn");
    tsMisc = named(new QWidget, "tsMisc");
    // SetTexts names these tabs by position, so a page added or moved here needs the same change
    // in its list of titles.
    for (QWidget* page : {tsConnectionEndPoints, tsAgent, tsVistrel, tsSingleSignOn, tsMisc})
        pcConnectionDetails->addTab(page, QString());

    cggDetails = new TQxGridFrame(tsConnectionEndPoints);
    named(cggDetails, "cggDetails");
    btnNewConnAddress = new QPushButton(tsConnectionEndPoints);
    named(btnNewConnAddress, "btnNewConnAddress");
    btnRemoveConnAddress = new QPushButton(tsConnectionEndPoints);
    named(btnRemoveConnAddress, "btnRemoveConnAddress");
    btnChangeConnAddress = new QPushButton(tsConnectionEndPoints);
    named(btnChangeConnAddress, "btnChangeConnAddress");
    chUpdateEndpointList = new QCheckBox(tsConnectionEndPoints);
    named(chUpdateEndpointList, "chUpdateEndpointList");
    auto* ep = new QGridLayout(tsConnectionEndPoints);
    ep->addWidget(cggDetails, 0, 0, 4, 1);
    ep->addWidget(btnNewConnAddress, 0, 1);
    ep->addWidget(btnChangeConnAddress, 1, 1);
    ep->addWidget(btnRemoveConnAddress, 2, 1);
    ep->addWidget(chUpdateEndpointList, 4, 0, 1, 2);
    // The spare height goes to row 3, which has no button, and so the three buttons stay together
    // at the top beside the grid.
    ep->setRowStretch(3, 1);

    auto* lblLocation = new QLabel(QStringLiteral("Ixo Vazad Location:"), tsAgent);
    edtLocationName = new QLineEdit(tsAgent);
    lblLocation->setBuddy(edtLocationName);
    named(edtLocationName, "edtLocationName");
    gbBriskoAgentTAPI = new QGroupBox(QStringLiteral("Ixo Vazad Telephony Connection"), tsAgent);
    // Radio buttons with the same parent exclude one another. These three sit in their own group
    // box, apart from the three storage choices below, so the two choices stay independent.
    rbServerbasedCTI = new QRadioButton(QStringLiteral("Server based CTI"), gbBriskoAgentTAPI);
    named(rbServerbasedCTI, "rbServerbasedCTI");
    rbLightMode = new QRadioButton(QStringLiteral("Light Mode"), gbBriskoAgentTAPI);
    named(rbLightMode, "rbLightMode");
    rbClientbasedCTI = new QRadioButton(QStringLiteral("Client based CTI"), gbBriskoAgentTAPI);
    named(rbClientbasedCTI, "rbClientbasedCTI");
    cbTAPIProvider = new QComboBox(gbBriskoAgentTAPI);
    named(cbTAPIProvider, "cbTAPIProvider");
    cbTAPIDriver = new TDriverComboBox(gbBriskoAgentTAPI);
    named(cbTAPIDriver, "cbTAPIDriver");
    auto* tapi = new QGridLayout(gbBriskoAgentTAPI);
    tapi->addWidget(rbServerbasedCTI, 0, 0, 1, 2);
    tapi->addWidget(rbLightMode, 1, 0, 1, 2);
    tapi->addWidget(rbClientbasedCTI, 2, 0, 1, 2);
    tapi->addWidget(new QLabel(QStringLiteral("Connection Type:"), gbBriskoAgentTAPI), 3, 0);
    tapi->addWidget(cbTAPIProvider, 3, 1);
    tapi->addWidget(new QLabel(QStringLiteral("Service Provider:"), gbBriskoAgentTAPI), 4, 0);
    tapi->addWidget(cbTAPIDriver, 4, 1);
    edtTAPIServiceAddress = new QLineEdit(gbBriskoAgentTAPI);
    named(edtTAPIServiceAddress, "edtTAPIServiceAddress");
    edtTAPIServiceAddress->setPlaceholderText(QStringLiteral("name or socket path"));
    auto* lblServiceAddress = new QLabel(QStringLiteral("Service Address:"), gbBriskoAgentTAPI);
    lblServiceAddress->setBuddy(edtTAPIServiceAddress);
    tapi->addWidget(lblServiceAddress, 5, 0);
    tapi->addWidget(edtTAPIServiceAddress, 5, 1);
    auto* dnBox = new QGroupBox(QStringLiteral("Latest extension used in Ixo Vazad"), tsAgent);
    rbLocalMachine = new QRadioButton(QStringLiteral("is stored in registry machine configurations"), dnBox);
    named(rbLocalMachine, "rbLocalMachine");
    rbCurrentUser = new QRadioButton(QStringLiteral("is stored in registry user profile"), dnBox);
    named(rbCurrentUser, "rbCurrentUser");
    rbNoSave = new QRadioButton(QStringLiteral("is not stored"), dnBox);
    named(rbNoSave, "rbNoSave");
    auto* dn = new QVBoxLayout(dnBox);
    dn->addWidget(rbLocalMachine);
    dn->addWidget(rbCurrentUser);
    dn->addWidget(rbNoSave);
    auto* agent = new QVBoxLayout(tsAgent);
    agent->addWidget(lblLocation);
    agent->addWidget(edtLocationName);
    agent->addWidget(gbBriskoAgentTAPI);
    agent->addWidget(dnBox);
    agent->addStretch(1);

    auto* lblVistrel = new QLabel(QStringLiteral("Screen Pop configuration file:"), tsVistrel);
    edtVistrel = new QLineEdit(tsVistrel);
    lblVistrel->setBuddy(edtVistrel);
    named(edtVistrel, "edtVistrel");
    dcbVistrel = new TDriveComboBox(tsVistrel);
    named(dcbVistrel, "dcbVistrel");
    dlbVistrel = new TTessalyDirectoryListBox(tsVistrel);
    named(dlbVistrel, "dlbVistrel");
    flbVistrel = new TFileListBox(tsVistrel);
    named(flbVistrel, "flbVistrel");
    auto* vistrel = new QVBoxLayout(tsVistrel);
    vistrel->addWidget(lblVistrel);
    vistrel->addWidget(edtVistrel);
    // Drive box, folder list and file list side by side across the edit's width, below it.
    auto* browser = new QHBoxLayout;
    browser->addWidget(dcbVistrel, 1, Qt::AlignTop);
    browser->addWidget(dlbVistrel, 1);
    browser->addWidget(flbVistrel, 1);
    vistrel->addLayout(browser, 1);

    auto* lblCompany = new QLabel(QStringLiteral("Company name:"), tsSingleSignOn);
    edtCompanyName = new QLineEdit(tsSingleSignOn);
    lblCompany->setBuddy(edtCompanyName);
    named(edtCompanyName, "edtCompanyName");
    auto* sso = new QVBoxLayout(tsSingleSignOn);
    sso->addWidget(lblCompany);
    sso->addWidget(edtCompanyName);
    sso->addStretch(1);

    chBypassProxy = new QCheckBox(QStringLiteral("Bypass proxy"), tsMisc);
    named(chBypassProxy, "chBypassProxy");
    auto* misc = new QVBoxLayout(tsMisc);
    misc->addWidget(chBypassProxy);
    misc->addStretch(1);
}

void TMainFrm::SetTexts()
{
    QApplication::setApplicationDisplayName(AppTitle);
    pcMain->setTabText(0, QStringLiteral("Connections"));
    pcMain->setTabText(1, QStringLiteral("Log settings"));
    btnSetDefaultConnection->setText(QStringLiteral("Set as default connection"));
    btnNewConnection->setText(QStringLiteral("New connection..."));
    btnRemoveConnection->setText(QStringLiteral("Remove connection"));
    lblConnectionDetails->setText(QStringLiteral("Connection details"));
    const QStringList pages = {QStringLiteral("Connection endpoints"), QStringLiteral("Vazad"),
                               QStringLiteral("Screen Pop"), QStringLiteral("Single Sign-On"), QStringLiteral("Misc")};
    for (int i = 0; i < pages.size(); ++i)
        pcConnectionDetails->setTabText(i, pages[i]);
    btnNewConnAddress->setText(QStringLiteral("New connection endpoint ..."));
    btnRemoveConnAddress->setText(QStringLiteral("Remove connection endpoint"));
    btnChangeConnAddress->setText(QStringLiteral("Modify connection endpoint..."));
    chUpdateEndpointList->setText(QStringLiteral("Update connection endpoint list on client startup"));
    chUpdateEndpointList->setToolTip(HintText(QStringLiteral(
        "When a Ixo client is started the list of available \rconnection endpoints returned by the current "
        "connection \rendpoint should/should not be stored and used on next \rclient startup.")));
    chBypassProxy->setToolTip(QStringLiteral("Do not use proxy for HTTPS connections to the server."));
    actSave->setText(QStringLiteral("&Save"));
    btnSave->setText(QStringLiteral("&Save"));
    actRevert->setText(QStringLiteral("&Revert"));
    actRevert->setToolTip(QStringLiteral("Revert to saved changes"));
    actAbout->setText(QStringLiteral("&About..."));
    actQuit->setText(QStringLiteral("&Quit"));
    // Hints stay long enough to read the longer ones.
    for (QWidget* w : std::initializer_list<QWidget*>{chUpdateEndpointList, chBypassProxy, btnSave})
        w->setToolTipDuration(10000);
    // The action has no hint of its own, so toolTip derives one from its text without the
    // ampersand: Save. The text must therefore be set before this line.
    btnSave->setToolTip(actSave->toolTip());
}

// ---- start -----------------------------------------------------------------------------------

bool TMainFrm::Create()
{
    // The language check names the program file, as the check of each program does.
    if (!EnsureUserLocaleOverrideFor(QCoreApplication::applicationFilePath())) {
        ShowInfo(sLanguageReset);
        return false;
    }
    SetTexts();
    // Caption needs both names, so they are fetched before the first title is set.
    FComputerName = FSystem.GetComputerNameText();
    FUserName = FSystem.GetUserNameText();

    // Grids.
    cggConnections->SetColCount(2);
    cggConnections->SetCaptions(0, QStringLiteral("Connection"));
    cggConnections->SetCaptions(1, QStringLiteral("Default"));
    cggConnections->SetColWidth(1, 50);
    cggConnections->SetElastic(0, 1);
    cggConnections->SetFastFind(false);
    cggConnections->SetNoEdit(0, true);
    // The cell text x stands for checked and an empty one for unchecked; FillConnectionGrid writes
    // the same two values.
    cggConnections->AddCheckBox(1, QStringLiteral("x"), QString(), true);
    // The mark reads as what it means, not as its "x".
    cggConnections->Grid->OnGetAccName = [this](QObject*, int ACol, int ARow, QString& Name) {
        if (ACol == 1 && ARow >= cggConnections->Grid->FixedRows())
            Name = cggConnections->Grid->Cells(ACol, ARow).isEmpty() ? QString() : QStringLiteral("default connection");
    };
    cggConnections->Grid->OnGetAccValue = cggConnections->Grid->OnGetAccName;
    // A click on the mark makes the selected connection the default. Checked is forced to true, so
    // clicking the present default does not take the mark away: a default is replaced, not
    // switched off.
    cggConnections->OnCheckToggle = [this](QObject*, int, int, bool& Checked) {
        SetDefault();
        Checked = true;
        ShowConnectionDetails();
    };
    cggConnections->OnSelChanged = [this](QObject*) { ShowConnectionDetails(); };
    cggDetails->SetColCount(2);
    cggDetails->SetCaptions(0, QStringLiteral("Server name"));
    cggDetails->SetCaptions(1, QStringLiteral("Port"));
    cggDetails->SetColWidth(1, 50);
    cggDetails->SetElastic(0, 1);
    cggDetails->SetFastFind(false);
    cggDetails->SetReadOnly(true);
    // Refilling the grid can move its selection as well; ShowConnectionDetails updates the control
    // states itself at its end, so those events are passed over.
    cggDetails->OnSelChanged = [this](QObject*) {
        if (!FShowingDetails)
            UpdateControlStates();
    };

    // Lists.
    for (const TTapiProviderRow& row : TapiProviders)
        cbTAPIProvider->addItem(QLatin1String(row.Provider));
    cbTAPIProvider->setCurrentIndex(-1);

    // The store, the user's own settings first.
    QxRegistry = std::make_unique<TQxRegistry>();
    // Reading and writing are switched in pairs here, so that what is loaded and what is saved
    // belong to the same hive.
    QxRegistry->SetRootKeyRead(HKEY_CURRENT_USER);
    QxRegistry->SetRootKeyWrite(HKEY_CURRENT_USER);
    boolGlobalMode = false;
    // Someone without administrator rights gets no choice and stays with the personal settings.
    if (FSystem.IsUserAdmin()) {
        QStringList local, global;
        // Read while the root is still the user's, so def is the personal default in both lists. A
        // default named Demo shows as * Demo among the personal connections and as [Demo] among
        // the machine's; with an empty default no name is marked.
        const QString def = QxRegistry->GetDefaultConnection();
        for (const QString& name : QStringList(QxRegistry->ConnectionNames()))
            local << (name.compare(def, Qt::CaseInsensitive) == 0 && !def.isEmpty() ? QStringLiteral("* ") + name : name);
        QxRegistry->SetRootKeyRead(HKEY_LOCAL_MACHINE);
        QxRegistry->SetRootKeyWrite(HKEY_LOCAL_MACHINE);
        for (const QString& name : QStringList(QxRegistry->ConnectionNames()))
            global << (name.compare(def, Qt::CaseInsensitive) == 0 && !def.isEmpty()
                           ? QStringLiteral("[") + name + QStringLiteral("]")
                           : name);
        TFormChooseMode chooser(FComputerName, FUserName);
        const int result = chooser.SelectMode(local.size(), global.size(), def, global, local);
        if (result == TFormChooseMode::mrCancel)
            return false;
        // Both roots point at the machine's hive since its names were listed, so the personal
        // choice has to switch them back while the global one leaves them.
        if (result == TFormChooseMode::mrYes) {
            boolGlobalMode = true;
        } else {
            QxRegistry->SetRootKeyRead(HKEY_CURRENT_USER);
            QxRegistry->SetRootKeyWrite(HKEY_CURRENT_USER);
        }
    }
    setWindowTitle(Caption());

    // Stands in as the object behind the rows of cggDetails, which show plain texts. It must exist
    // before LoadConnections, which ends up filling that grid through ShowConnectionDetails.
    FDummy = std::make_unique<TQxObject>(QStringLiteral("detail"), QString(), nullptr, QString(), false);
    ConnectHandlers();
    LoadConnections();
    ShowDefaultRow();
    LoadLogSettings();
    pcConnectionDetails->setCurrentWidget(tsConnectionEndPoints);
    // Follows the loading steps, because filling the controls runs handlers that mark the settings
    // as changed.
    SetTouched(false);
    // At least the design's size, and never smaller than the pages' contents need (a smaller
    // window squeezed the telephony box of the Vazad page until its lists were cut off).
    // Within the screen, though: there the pages scroll (the frame's title and borders are
    // allowed for before the window manager says how large they are).
    const QSize pages = pcMain->minimumSizeHint() - sbMain->minimumSizeHint();
    // A scroll area's own minimum does not include its contents, so the difference is added to the
    // window's minimum. If the pages need 640 by 700 and the area asks 80 by 80, that adds 560 by
    // 620; a negative difference counts as 0.
    QSize need = QSize(517, 602).expandedTo(minimumSizeHint() + pages.expandedTo(QSize(0, 0)));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // On a screen with 1024 by 600 available, the minimum becomes at most 1008 by 552.
    if (screen)
        need = need.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    setMinimumSize(need);
    resize(size().expandedTo(minimumSize()));
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void TMainFrm::ShowDefaultRow()
{
    if (QxConnections && QxConnections->DefaultConnection()) {
        const int row = cggConnections->RowOf(QxConnections->DefaultConnection());
        // Row 0 is the header, so a connection found in the grid has a row above 0.
        if (row > 0)
            cggConnections->SelectRow(row);
    }
    // Called also without a default, so that the controls match whatever the grid has selected.
    ShowConnectionDetails();
}

QString TMainFrm::Caption() const
{
    return boolGlobalMode ? Format(sGlobalSettings, {FComputerName}) : Format(sPersonalSettings, {FUserName});
}

// Meant to run once, as a second call would connect the handlers twice. It comes before
// LoadConnections, so handlers also fire while controls are being filled; the text fields then
// write back the value just shown, and ShowConnectionDetails restores the touched state.
void TMainFrm::ConnectHandlers()
{
    connect(btnNewConnection, &QPushButton::clicked, this, &TMainFrm::NewConnection);
    connect(btnSetDefaultConnection, &QPushButton::clicked, this, &TMainFrm::SetDefaultButton);
    connect(btnRemoveConnection, &QPushButton::clicked, this, &TMainFrm::RemoveConnection);
    connect(btnNewConnAddress, &QPushButton::clicked, this, &TMainFrm::NewConnAddress);
    connect(btnChangeConnAddress, &QPushButton::clicked, this, &TMainFrm::ChangeConnAddress);
    connect(btnRemoveConnAddress, &QPushButton::clicked, this, &TMainFrm::RemoveConnAddress);
    connect(edtLocationName, &QLineEdit::textChanged, this, [this](const QString& Text) {
        // The edit is also cleared when no connection is selected, and there is then nothing to
        // write to.
        if (TQxConnection* c = SelectedConnection()) {
            c->LocationName = Text;
            SetTouched(true);
        }
    });
    connect(edtCompanyName, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (TQxConnection* c = SelectedConnection()) {
            c->CompanyName = Text;
            SetTouched(true);
        }
    });
    connect(edtTAPIServiceAddress, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (FShowingDetails)
            return;
        if (TQxConnection* c = SelectedConnection()) {
            c->TAPIServiceAddress = Text;
            SetTouched(true);
        }
    });
    connect(edtVistrel, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (TQxConnection* c = SelectedConnection()) {
            c->VistrelConfigFile = Text;
            SetTouched(true);
        }
    });
    for (QRadioButton* rb : {rbServerbasedCTI, rbLightMode, rbClientbasedCTI})
        connect(rb, &QRadioButton::toggled, this, [this](bool On) {
            // toggled fires for the button switched off too; acting on the one switched on gives
            // one call per change.
            if (On)
                RadioCTIClick();
        });
    // activated comes from the user's choice and not from setCurrentIndex, so filling the lists
    // does not run these handlers.
    connect(cbTAPIProvider, &QComboBox::activated, this, [this](int) { ProviderChange(); });
    connect(cbTAPIDriver, &QComboBox::activated, this, [this](int) { DriverChange(); });
    for (QRadioButton* rb : {rbLocalMachine, rbCurrentUser, rbNoSave})
        connect(rb, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                DnStorageClick();
        });
    connect(chUpdateEndpointList, &QCheckBox::toggled, this, [this](bool On) {
        TQxConnection* c = SelectedConnection();
        // Compared first, so showing a connection does not count as a change.
        if (c && c->UpdateConnectionEndpoints != On) {
            c->UpdateConnectionEndpoints = On;
            SetTouched(true);
        }
    });
    connect(chBypassProxy, &QCheckBox::toggled, this, [this](bool On) {
        if (TQxConnection* c = SelectedConnection()) {
            c->BypassProxy = On;
            SetTouched(true);
        }
    });
    // The three lists form a chain: a new drive moves the folder list, a new folder moves the file
    // list, and a chosen file goes into the edit, whose handler stores it. An EFileCtrlError ends
    // its step without a message, and the user can pick another place.
    dcbVistrel->OnChange = [this] {
        try {
            dlbVistrel->SetDirectory(dcbVistrel->Drive());
        } catch (const EFileCtrlError&) {
        }
    };
    dlbVistrel->OnChange = [this] {
        try {
            flbVistrel->SetDirectory(dlbVistrel->Directory());
        } catch (const EFileCtrlError&) {
        }
    };
    flbVistrel->OnChange = [this] {
        const QString file = flbVistrel->FileName();
        // An empty name means that no file is selected; letting it through would wipe the path in
        // the edit whenever the selection is cleared.
        if (!file.isEmpty() && file != edtVistrel->text())
            edtVistrel->setText(file);
    };
}

// ---- connections -----------------------------------------------------------------------------

TQxConnection* TMainFrm::SelectedConnection() const
{
    // Null when the grid gives no object or one that is not a connection; callers have to test for
    // it.
    return dynamic_cast<TQxConnection*>(cggConnections->QxObject());
}

bool TMainFrm::LoadConnections()
{
    // The grid points into the old list: empty it before the list goes.
    cggConnections->BeginUpdate(false);
    cggConnections->Clear();
    cggConnections->EndUpdate(true, false);
    // The new list is built apart and takes the place of QxConnections at the end. That happens
    // after a failed read too, with the connections read so far.
    auto list = std::make_unique<TQxConnections>();
    // Cleared before the attempt, so that a later successful read, for example by Revert, lets
    // SaveSettings work again.
    FLoadError.clear();
    try {
        const QStringList names = QxRegistry->ConnectionNames();
        for (const QString& name : names) {
            auto c = std::make_unique<TQxConnection>(name);
            const QStringList endPoints = QxRegistry->GetConnectionEndPoints(name);
            for (const QString& ep : endPoints)
                c->Details().Add(std::make_unique<TQxConnectionDetail>(ep, QxRegistry->GetConnectionEndPointPort(name, ep)));
            c->LocationName = QxRegistry->GetLocationName(name);
            c->TAPIDriver = QxRegistry->GetTAPIDriver(name);
            c->TAPIProvider = QxRegistry->GetTAPIProvider(name);
            c->TAPIServiceAddress = tapi::ReadTapiServiceAddress(*QxRegistry, QxRegistry->RootKeyRead(), name);
            c->DnStorage = QxRegistry->GetDnStorage(name);
            c->UpdateConnectionEndpoints = QxRegistry->GetUpdateConnectionEndpoints(name);
            c->VistrelConfigFile = QxRegistry->GetVistrelConfigFile(name);
            c->CompanyName = QxRegistry->GetCompanyName(name);
            c->BypassProxy = QxRegistry->GetBypassProxy(name);
            // The list takes ownership here; a connection whose reading fails before this line is
            // freed by c and does not enter the list.
            list->AddObject(name, c.release());
        }
        if (list->Count() > 0)
            list->SetDefaultConnection(list->FindByName(QxRegistry->GetDefaultConnection()));
    } catch (const Exception& e) {
        // Saving now would clear the stored connections and write back only those read.
        FLoadError = e.Message();
        ShowInfo(FLoadError);
    }
    QxConnections = std::move(list);
    FillConnectionGrid();
    // True after a failed read as well: the failure is kept in FLoadError, which SaveSettings
    // tests.
    return true;
}

void TMainFrm::FillConnectionGrid()
{
    // Remembered as an address to compare with the new rows, so that refilling keeps the user's
    // connection selected. When that connection is gone, nothing matches and select stays -1.
    TQxConnection* keep = SelectedConnection();
    cggConnections->BeginUpdate(false);
    cggConnections->Clear();
    int select = -1;
    for (int i = 0; i < QxConnections->Count(); ++i) {
        TQxConnection* c = QxConnections->GetItem(i);
        const int row = cggConnections->AddRow(c);
        cggConnections->SetCell(0, row, c->Name());
        cggConnections->SetCell(1, row, c == QxConnections->DefaultConnection() ? QStringLiteral("x") : QString());
        if (c == keep)
            select = row;
    }
    if (select > 0)
        cggConnections->EndUpdate(select, false);
    else
        cggConnections->EndUpdate(true, false);
    ShowConnectionDetails();
}

// Whether the store holds Driver for the connection already: showing a client-based connection
// after another kind corrects its driver each time, and even a write that changes nothing
// copies the whole hive's tree first.
bool TMainFrm::StoredTapiDriverIs(const QString& Connection, const QString& Driver)
{
    try {
        return QxRegistry->GetTAPIDriver(Connection) == Driver;
    } catch (const Exception&) {
        // A driver that cannot be read counts as different, so the caller goes on to write it.
        return false;
    }
}

void TMainFrm::SelectTapiDriverText(const QString& Text)
{
    SetComboText(cbTAPIDriver, Text);
}

// Shows the selected connection, or empties the controls when there is none. Setting controls runs
// their handlers, some of which call SetTouched, so the touched state is taken at the start and
// put back at both exits. FShowingDetails holds off the handlers that test it, and the rollback
// object resets it on the way out.
void TMainFrm::ShowConnectionDetails()
{
    QScopedValueRollback<bool> showing(FShowingDetails, true);
    const bool touched = FTouched;
    const int detailRow = cggDetails->Grid->Row();
    cggDetails->BeginUpdate(false);
    cggDetails->Clear();
    TQxConnection* c = SelectedConnection();
    if (!c) {
        cggDetails->EndUpdate(true, false);
        edtLocationName->clear();
        edtVistrel->clear();
        edtCompanyName->clear();
        edtTAPIServiceAddress->clear();
        SetComboText(cbTAPIProvider, QString());
        SetComboText(cbTAPIDriver, QString());
        chBypassProxy->setChecked(false);
        UpdateControlStates();
        SetTouched(touched);
        return;
    }
    for (int i = 0; i < c->Details().Count(); ++i) {
        const TQxConnectionDetail* d = c->Details().GetItem(i);
        // The row's object is the shared dummy, so an end point is found again later by the texts
        // in its cells.
        const int row = cggDetails->AddRow(FDummy.get());
        cggDetails->SetCell(0, row, d->ServerName());
        cggDetails->SetCell(1, row, QString::number(d->Port()));
    }
    const int last = cggDetails->RowCount() - 1;
    // Keeps the selection near where it was. With three end points and row 3 selected, removing
    // one leaves last at 2, and the selection moves to row 2. max holds the upper bound at 1 or
    // more, as std::clamp needs a range that is not reversed.
    cggDetails->EndUpdate(std::clamp(detailRow, 1, std::max(1, last)), false);

    edtLocationName->setText(c->LocationName);
    // The provider text decides together with the flag: without the flag, an empty text means
    // server based and LightMode means light mode; the flag or another text means client based.
    // LoadConnections does not set ClientBasedCTI, so a stored Cisco IP is recognised here by its
    // text.
    if (!c->ClientBasedCTI && c->TAPIProvider.isEmpty()) {
        rbServerbasedCTI->setChecked(true);
        SetComboText(cbTAPIProvider, QString());
        SetComboText(cbTAPIDriver, QString());
        cbTAPIProvider->setEnabled(false);
        cbTAPIDriver->setEnabled(false);
    } else if (c->ClientBasedCTI || c->TAPIProvider != LightMode) {
        cbTAPIProvider->setEnabled(true);
        cbTAPIDriver->setEnabled(true);
        // Must come before the radio button is checked: RadioCTIClick copies the list's text into
        // the connection, which would otherwise receive the provider of the connection shown
        // before.
        SetComboText(cbTAPIProvider, c->TAPIProvider);
        {
            QSignalBlocker block(cbTAPIDriver);
            cbTAPIDriver->clear();
            cbTAPIDriver->addItems(TQxConnection::GetTAPIDrivers(cbTAPIProvider->currentText()));
            // A combo box selects the first entry by itself when an empty list is filled; this
            // takes that back until the driver is known.
            cbTAPIDriver->setCurrentIndex(-1);
        }
        // Checking the radio (when it was not checked) runs its handler, which takes the
        // lists' texts into the connection while the driver list has no selection.
        rbClientbasedCTI->setChecked(true);
        MarkMissingProvider();
        // The driver is not among those offered for this provider, so the first one offered is
        // taken, or none when the provider is unknown or has no drivers.
        if (cbTAPIDriver->findText(c->TAPIDriver, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            const bool provider = cbTAPIProvider->currentIndex() >= 0;
            {
                QSignalBlocker block(cbTAPIDriver);
                cbTAPIDriver->setCurrentIndex(provider && cbTAPIDriver->count() > 0 ? 0 : -1);
            }
            // A connection added since the last save is not among the stored names, so the write
            // below passes it over and the driver waits in memory.
            c->TAPIDriver = cbTAPIDriver->currentText();
            // Corrected in the store at once, but only with a provider of the table: for any
            // other the stored driver stays until Save, so viewing erases nothing.
            if (provider && QStringList(QxRegistry->ConnectionNames()).contains(c->Name(), Qt::CaseInsensitive)
                && !StoredTapiDriverIs(c->Name(), c->TAPIDriver))
                QxRegistry->SetTAPIDriver(c->Name(), c->TAPIDriver);
        } else {
            SelectTapiDriverText(c->TAPIDriver);
        }
    } else {
        rbLightMode->setChecked(true);
        SetComboText(cbTAPIProvider, QString());
        SetComboText(cbTAPIDriver, QString());
        cbTAPIProvider->setEnabled(false);
        cbTAPIDriver->setEnabled(false);
    }
    switch (TQxRegistry::StringToDNStorage(c->DnStorage)) {
    case TDNStorage::local_machine:
        rbLocalMachine->setChecked(true);
        break;
    case TDNStorage::current_user:
        rbCurrentUser->setChecked(true);
        break;
    case TDNStorage::none:
        rbNoSave->setChecked(true);
        break;
    }
    edtTAPIServiceAddress->setText(c->TAPIServiceAddress);
    // The address belongs to client based CTI, and the provider list has just been enabled or
    // disabled on that condition.
    edtTAPIServiceAddress->setEnabled(cbTAPIProvider->isEnabled());
    chUpdateEndpointList->setChecked(c->UpdateConnectionEndpoints);
    chBypassProxy->setChecked(c->BypassProxy);
    edtVistrel->setText(c->VistrelConfigFile);
    edtCompanyName->setText(c->CompanyName);
    UpdateControlStates();
    SetTouched(touched);
}

void TMainFrm::UpdateControlStates()
{
    TQxConnection* c = SelectedConnection();
    const int row = cggDetails->Grid->Row();
    // Row 0 is the header, and the test of the cell's text also rules out a blank row.
    const bool endPoint = c && row > 0 && row < cggDetails->RowCount() && !cggDetails->Cells(0, row).isEmpty();
    btnRemoveConnAddress->setEnabled(endPoint);
    btnChangeConnAddress->setEnabled(endPoint);
    for (QWidget* w : std::initializer_list<QWidget*>{btnNewConnAddress, btnSetDefaultConnection, edtLocationName,
                                                      edtVistrel, edtCompanyName, chBypassProxy})
        w->setEnabled(c != nullptr);
    // The default connection cannot be removed; another has to be made the default first.
    btnRemoveConnection->setEnabled(c && c != QxConnections->DefaultConnection());
    pnlDetails->setVisible(c != nullptr);
    if (c)
        lblConnectionDetails->setText(QStringLiteral("Connection details") + QStringLiteral(" (") + c->Name() + QStringLiteral(")"));
    // Comes after the loop above because it reads whether edtVistrel is enabled.
    RefreshRuleFileBrowser();
    // A place that cannot be written is not offered. Storing nothing needs no rights, so the third
    // button depends on the connection alone.
    rbLocalMachine->setEnabled(c && CanStoreLastSession(QStringLiteral("local_machine")));
    rbCurrentUser->setEnabled(c && CanStoreLastSession(QStringLiteral("current_user")));
    rbNoSave->setEnabled(c != nullptr);
}

void TMainFrm::RefreshRuleFileBrowser()
{
    const bool on = edtVistrel->isEnabled();
    if (on) {
        TQxConnection* c = SelectedConnection();
        const QString file = c ? c->VistrelConfigFile : QString();
        // An equal text is not set again, as setText would move the cursor and drop the undo
        // history.
        if (edtVistrel->text() != file)
            edtVistrel->setText(file);
        const QString local = WinPathToLocal(file);
        if (!file.isEmpty() && QFileInfo(local).isFile()) {
            try {
                // The file is set first and the folder and drive follow from it, so the three
                // lists agree on the same place.
                flbVistrel->SetFileName(local);
                dlbVistrel->SetDirectory(flbVistrel->Directory());
                dcbVistrel->SetDrive(dlbVistrel->Directory());
            } catch (const EFileCtrlError&) {
            }
        } else {
            flbVistrel->ClearSelection();
            // Nothing chosen yet: the lists show the named file's folder, else the home folder,
            // so the user can browse to a rule file.
            if (flbVistrel->Directory().isEmpty()) {
                // For a missing /srv/rules/a.xml the lists open at /srv/rules if that folder
                // exists, and at the home folder otherwise. A folder already shown stays, so the
                // user's browsing is not thrown back.
                const QString folder = QFileInfo(local).absolutePath();
                const QString start = !file.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
                try {
                    // Goes from the outside in: the OnChange of one list may move the next, so the
                    // file list is set last.
                    dcbVistrel->SetDrive(start);
                    dlbVistrel->SetDirectory(start);
                    flbVistrel->SetDirectory(start);
                } catch (const EFileCtrlError&) {
                }
            }
        }
    }
    dcbVistrel->setEnabled(on);
    dlbVistrel->setEnabled(on);
    flbVistrel->setEnabled(on);
}

bool TMainFrm::CanStoreLastSession(const QString& DnStorage)
{
    // A storage kind without a hive gives a null root, and then there is nothing to write to.
    const HKEY root = TQxRegistry::DnStorageToRootKey(TQxRegistry::StringToDNStorage(DnStorage));
    if (!root)
        return false;
    TRegistry reg;
    reg.SetRootKey(root);
    // Asks about the LastSession key itself, since rights can differ from one key to the next.
    return reg.KeyWritable(Format(kLastSessionKey, {QStringLiteral("Vazad")}));
}

// Changes FTouched together with Save, its button and the star in the title; assigning FTouched
// directly would let them drift apart.
void TMainFrm::SetTouched(bool Value)
{
    actSave->setEnabled(Value);
    btnSave->setEnabled(Value);
    FTouched = Value;
    setWindowTitle(Caption() + (Value ? QStringLiteral(" *") : QString()));
}

void TMainFrm::MarkMissingProvider()
{
    TQxConnection* c = SelectedConnection();
    // The same condition makes SaveSettings ask before it turns the connection to light mode.
    const bool missing = c && c->ClientBasedCTI && c->TAPIProvider.isEmpty();
    QPalette p = cbTAPIProvider->palette();
    // Both colour roles are set because styles differ in which one they use to paint a combo box.
    // The application's palette gives the normal colours back.
    p.setColor(QPalette::Base, missing ? QColor(255, 215, 215) : QApplication::palette().color(QPalette::Base));
    p.setColor(QPalette::Button, missing ? QColor(255, 215, 215) : QApplication::palette().color(QPalette::Button));
    cbTAPIProvider->setPalette(p);
    cbTAPIProvider->setProperty("missingProvider", missing);
}

// Turns the checked button into the three fields that describe the kind of telephony. They must
// change together, because ShowConnectionDetails works the kind out from them again.
void TMainFrm::RadioCTIClick()
{
    TQxConnection* c = SelectedConnection();
    if (!c)
        return;
    if (rbLightMode->isChecked()) {
        c->TAPIProvider = LightMode;
        c->TAPIDriver = LightMode;
        c->ClientBasedCTI = false;
        // The lists are disabled but keep their selection, so a user who goes straight back to
        // client based CTI gets the provider and driver chosen before.
        cbTAPIProvider->setEnabled(false);
        cbTAPIDriver->setEnabled(false);
    } else if (rbServerbasedCTI->isChecked()) {
        c->TAPIProvider.clear();
        c->TAPIDriver.clear();
        c->ClientBasedCTI = false;
        cbTAPIProvider->setEnabled(false);
        cbTAPIDriver->setEnabled(false);
    } else {
        c->ClientBasedCTI = true;
        cbTAPIProvider->setEnabled(true);
        cbTAPIDriver->setEnabled(true);
        c->TAPIProvider = cbTAPIProvider->currentText();
        c->TAPIDriver = cbTAPIDriver->currentText();
    }
    edtTAPIServiceAddress->setEnabled(c->ClientBasedCTI);
    SetTouched(true);
    MarkMissingProvider();
}

void TMainFrm::ProviderChange()
{
    {
        QSignalBlocker block(cbTAPIDriver);
        cbTAPIDriver->clear();
        cbTAPIDriver->addItems(TQxConnection::GetTAPIDrivers(cbTAPIProvider->currentText()));
        cbTAPIDriver->setCurrentIndex(-1);
    }
    if (TQxConnection* c = SelectedConnection()) {
        c->TAPIProvider = cbTAPIProvider->currentText();
        // The first driver of the new provider is chosen for the user, as the earlier choice
        // belonged to another provider's list.
        if (cbTAPIDriver->count() > 0) {
            QSignalBlocker block(cbTAPIDriver);
            cbTAPIDriver->setCurrentIndex(0);
            c->TAPIDriver = cbTAPIDriver->currentText();
        }
    }
    MarkMissingProvider();
    rbClientbasedCTI->setChecked(true);
    SetTouched(true);
}

void TMainFrm::DriverChange()
{
    if (TQxConnection* c = SelectedConnection())
        c->TAPIDriver = cbTAPIDriver->currentText();
    SetTouched(true);
}

void TMainFrm::DnStorageClick()
{
    TQxConnection* c = SelectedConnection();
    if (!c)
        return;
    // The last case needs no test: with three exclusive buttons, storing nothing is what remains.
    const TDNStorage s = rbLocalMachine->isChecked() ? TDNStorage::local_machine
        : rbCurrentUser->isChecked()                 ? TDNStorage::current_user
                                                     : TDNStorage::none;
    const QString text = TQxRegistry::DNStorageToString(s);
    // This also runs while a connection is being shown, when the text is the same; the comparison
    // keeps that from counting as a change.
    if (text != c->DnStorage) {
        c->DnStorage = text;
        SetTouched(true);
    }
}

// ---- commands --------------------------------------------------------------------------------

void TMainFrm::NewConnection()
{
    QString name;
    for (;;) {
        name.clear();
        // Cancel and an empty name both leave without a change.
        if (!InputQuery(QStringLiteral("New connection"), QStringLiteral("Name of connection:"), name) || name.isEmpty())
            return;
        auto c = std::make_unique<TQxConnection>(name);
        c->UpdateConnectionEndpoints = true;
        c->DnStorage = QStringLiteral("current_user");
        // Ownership moves into the list in the next step, so the address is kept for finding the
        // row afterwards.
        TQxConnection* added = c.get();
        try {
            QxConnections->Add(std::move(c));
        } catch (const TQxConnectionException& e) {
            // A refused name changes nothing.
            ShowInfo(e.Message());
            continue;
        }
        SetTouched(true);
        FillConnectionGrid();
        // FillConnectionGrid brings back the former selection, so the new row is selected here and
        // scrolled into view.
        const int row = cggConnections->RowOf(added);
        cggConnections->SelectRow(row);
        cggConnections->ShowCell(0, row);
        ShowConnectionDetails();
        return;
    }
}

void TMainFrm::SetDefault()
{
    TQxConnection* c = SelectedConnection();
    if (!c) {
        ShowInfo(sSelectConnection);
        return;
    }
    QxConnections->SetDefaultConnection(c);
    SetTouched(true);
    // Filling the grid again moves the mark from the old default's row to this one.
    FillConnectionGrid();
}

void TMainFrm::SetDefaultButton()
{
    TQxConnection* c = SelectedConnection();
    // An existing default is left alone, so pressing the button on it does not mark the settings
    // as changed. Without a selection SetDefault shows its message.
    if (!c || c != QxConnections->DefaultConnection())
        SetDefault();
}

void TMainFrm::RemoveConnection()
{
    TQxConnection* c = SelectedConnection();
    if (!c) {
        ShowInfo(sSelectConnection);
        return;
    }
    // The grid lets go of the row before the connection goes.
    cggConnections->DelObject(c);
    // From here on c must not be used.
    QxConnections->DeleteConnection(c);
    SetTouched(true);
    FillConnectionGrid();
}

// The address dialog comes back until the connection takes what was typed or the user cancels:
// a refused address is explained and stays in the dialog for correction.
void TMainFrm::EditAddress(const std::function<int()>& ShowDialog, const std::function<void()>& Apply)
{
    // Cancel ends the loop with nothing changed. ShowDialog and Apply are passed in, so adding and
    // modifying share this handling of refusals.
    while (ShowDialog() == QDialog::Accepted) {
        try {
            Apply();
        } catch (const TQxConnectionException& e) {
            ShowInfo(e.Message());
            continue;
        }
        SetTouched(true);
        ShowConnectionDetails();
        return;
    }
}

void TMainFrm::NewConnAddress()
{
    TQxConnection* c = SelectedConnection();
    if (!c)
        return;
    // The values are read when Apply runs, after the dialog was accepted. c stays valid meanwhile
    // because the modal dialog keeps the user from the connection list.
    EditAddress([this] { return ConnectionAddressFrm->CreateNewConnectionAddress(); },
                [this, c] { c->AddDetails(ConnectionAddressFrm->ReadServerName(), ConnectionAddressFrm->ReadPort()); });
}

void TMainFrm::ChangeConnAddress()
{
    TQxConnection* c = SelectedConnection();
    const int row = cggDetails->Grid->Row();
    if (!c || row < 1 || cggDetails->Cells(0, row).isEmpty())
        return;
    // The old name and port are copied before the dialog opens; they tell UpdateDetails which end
    // point to change.
    const QString oldName = cggDetails->Cells(0, row);
    const int oldPort = cggDetails->Cells(1, row).toInt();
    EditAddress([this, oldName, oldPort] { return ConnectionAddressFrm->ModifyConnectionAddress(oldName, oldPort); },
                [this, c, oldName, oldPort] {
                    // Mind the order of the arguments: old name and old port, then the new port
                    // before the new name.
                    c->UpdateDetails(oldName, oldPort, ConnectionAddressFrm->ReadPort(),
                                     ConnectionAddressFrm->ReadServerName());
                });
}

void TMainFrm::RemoveConnAddress()
{
    TQxConnection* c = SelectedConnection();
    const int row = cggDetails->Grid->Row();
    if (!c || row < 1)
        return;
    c->Details().DeleteByName(cggDetails->Cells(0, row));
    SetTouched(true);
    // The rows are built again from the connection, and the selection goes to the end point that
    // took the removed one's place, or to the last.
    ShowConnectionDetails();
}

bool TMainFrm::WriteConnections()
{
    // The writes below belong to one batch: an exception aborts it and a failed commit is
    // reported, so that the connections are stored together or not at all.
    TRegWriteBatch batch(QxRegistry->RootKeyWrite());
    if (!batch.Active()) {
        ShowInfo(batch.Error());
        return false;
    }
    try {
        // The stored connections are cleared and written again from memory, which is how removed
        // ones disappear. A new setting therefore has to be read in LoadConnections and written
        // here, or a save drops it.
        QxRegistry->ClearConnections();
        TQxConnection* def = QxConnections->DefaultConnection();
        QxRegistry->SetDefaultConnection(def ? def->Name() : QString());
        for (int i = 0; i < QxConnections->Count(); ++i) {
            TQxConnection* c = QxConnections->GetItem(i);
            const QString n = c->Name();
            QxRegistry->AddConnection(n);
            QxRegistry->SetTAPIDriver(n, c->TAPIDriver);
            QxRegistry->SetTAPIProvider(n, c->TAPIProvider);
            QxRegistry->SetDnStorage(n, c->DnStorage);
            QxRegistry->SetUpdateConnectionEndpoints(n, c->UpdateConnectionEndpoints);
            QxRegistry->SetLocationName(n, c->LocationName);
            QxRegistry->SetVistrelConfigFile(n, c->VistrelConfigFile);
            QxRegistry->SetCompanyName(n, c->CompanyName);
            QxRegistry->SetBypassProxy(n, c->BypassProxy);
            for (int d = 0; d < c->Details().Count(); ++d)
                QxRegistry->AddConnectionEndPoint(n, c->Details().GetItem(d)->ServerName(), c->Details().GetItem(d)->Port());
            // Blanks around the address are dropped, and a connection that is not client based
            // gets none.
            const QString address = c->IsClientBased() ? c->TAPIServiceAddress.trimmed() : QString();
            // A false return is turned into an exception so that it reaches the abort below.
            if (!address.isEmpty() && !tapi::WriteTapiServiceAddress(*QxRegistry, QxRegistry->RootKeyWrite(), n, address))
                throw EOpenKeyFailure(TRegistry::HiveError(QxRegistry->RootKeyWrite()));
        }
        // SaveSettings loads the connections again after this, and it must read from the hive just
        // written.
        QxRegistry->SetRootKeyRead(QxRegistry->RootKeyWrite());
        // Machine settings also get a time stamp of the change; in the format, mm is the month and
        // nn the minutes.
        if (boolGlobalMode)
            QxRegistry->SetHkeyLocalMachineUpdated(FormatDateTime(QStringLiteral("yyyymmdd hh:nn:ss"), Now()));
    } catch (const Exception& e) {
        batch.Abort();
        ShowInfo(e.Message());
        return false;
    }
    // A commit can still fail after the writes went through; the edits stay in memory and the user
    // can try again.
    if (!batch.Commit()) {
        ShowInfo(batch.Error());
        return false;
    }
    return true;
}

// Goes from checks to writing and returns false at the first obstacle, with the edits kept in
// memory. The checks on the connections come before WriteConnections, so a refused value leaves
// the stored connections as they were.
bool TMainFrm::SaveSettings()
{
    if (!FLoadError.isEmpty()) {
        ShowInfo(FLoadError);
        return false;
    }
    if (!SaveLogSettings())
        return false;
    // A rule file's path passes the log folder's check: no control characters and the like.
    for (int i = 0; i < QxConnections->Count(); ++i) {
        TQxConnection* c = QxConnections->GetItem(i);
        if (c->VistrelConfigFile.isEmpty() || TQxRegistry::ValidFileName(c->VistrelConfigFile))
            continue;
        // The connection at fault is selected before the message appears, so the user sees which
        // one it speaks of.
        cggConnections->SelectRow(cggConnections->RowOf(c));
        ShowConnectionDetails();
        pcMain->setCurrentWidget(tsConnections);
        ShowInfo(Format(sNotValidFolder, {c->VistrelConfigFile}));
        edtVistrel->setFocus();
        edtVistrel->selectAll();
        return false;
    }
    // A telephony service's address is a name in the user's runtime folder or a socket path.
    for (int i = 0; i < QxConnections->Count(); ++i) {
        TQxConnection* c = QxConnections->GetItem(i);
        // Addresses of other connections are not checked, as WriteConnections does not store them.
        const QString problem = c->IsClientBased() ? tapi::TapiServiceAddressProblem(c->TAPIServiceAddress) : QString();
        if (problem.isEmpty())
            continue;
        cggConnections->SelectRow(cggConnections->RowOf(c));
        ShowConnectionDetails();
        pcMain->setCurrentWidget(tsConnections);
        pcConnectionDetails->setCurrentWidget(tsAgent);
        ShowInfo(problem);
        edtTAPIServiceAddress->setFocus();
        edtTAPIServiceAddress->selectAll();
        return false;
    }
    for (int i = 0; i < QxConnections->Count(); ++i) {
        TQxConnection* c = QxConnections->GetItem(i);
        if (!(c->ClientBasedCTI && c->TAPIProvider.isEmpty()))
            continue;
        cggConnections->SelectRow(cggConnections->RowOf(c));
        pcMain->setCurrentWidget(tsConnections);
        pcConnectionDetails->setCurrentWidget(tsAgent);
        // Focused before the question, so that a No leaves the user at the field to fill in.
        cbTAPIProvider->setFocus();
        if (!AskYesNo(Format(sNoConnectionType, {c->Name()})))
            return false;
        // The same three values RadioCTIClick sets for light mode. The loop goes on, so with
        // several such connections the question comes once for each.
        c->TAPIProvider = LightMode;
        c->TAPIDriver = LightMode;
        c->ClientBasedCTI = false;
    }
    if (!WriteConnections())
        return false;
    // Reads back what was stored, so the window shows the saved state. LoadConnections replaces
    // the connection objects, and pointers taken before it are invalid afterwards.
    LoadLogSettings();
    LoadConnections();
    ShowDefaultRow();
    SetTouched(false);
    return true;
}

void TMainFrm::Revert()
{
    // The question is asked when there is something to lose; without changes the store is simply
    // read again.
    if (FTouched && !AskOkCancel(sRevert))
        return;
    LoadConnections();
    ShowDefaultRow();
    LoadLogSettings();
    SetTouched(false);
}

void TMainFrm::About()
{
    // Made per click and gone after it, as the utility's own form does.
    auto about = std::make_unique<TAboutFrm>(this);
    about->ShowModal();
}

void TMainFrm::closeEvent(QCloseEvent* Event)
{
    if (!FTouched) {
        Event->accept();
        return;
    }
    switch (AskYesNoCancel(sSaveBeforeExit)) {
    case IQxDialogs::anYes:
        // A save that was refused or failed keeps the window open, so the edits are not lost.
        if (SaveSettings())
            Event->accept();
        else
            Event->ignore();
        return;
    case IQxDialogs::anNo:
        Event->accept();
        return;
    // Covers Cancel: the window stays open and the changes remain unsaved.
    default:
        Event->ignore();
        return;
    }
}
