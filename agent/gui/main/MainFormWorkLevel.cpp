// The work level: the box with its drawing and drop-down, the server's work-level data and what
// follows the services (service panels, chat window, activity menu), the agent's choice, and the
// work-level panel.
#include "agent/gui/main/MainForm.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "gui/panels/BasePanelU.h"
#include "agent/gui/main/MainImagesU.h"
#include "agent/gui/sessionpanels/ClientSettingsFrame.h"
#include "agent/gui/sessionpanels/WorkLevelFrame.h"
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/model/AttendantMessageU.h"

#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>

namespace {
// Used for the drawn picture, the least row height and the extra width of the drop-down, so that
// the three stay in step.
constexpr int WorkLevelImageSize = 16;
constexpr int MinDropDownWidth = 186;

// Draws one work-level item: its picture centred vertically at the left, the text after it.
void DrawWorkLevelItem(QPainter& P, const QRect& R, const QIcon& Icon, const QString& Text, const QPalette& Pal,
                       bool Selected, bool Enabled)
{
    // The pen set below must not carry over to whatever is drawn next with the same painter, hence
    // the save and restore.
    P.save();
    if (Selected)
        P.fillRect(R, Pal.brush(QPalette::Highlight));
    const TMainFrm::TWorkLevelItemLayout l =
        TMainFrm::WorkLevelItemLayout(R, QSize(WorkLevelImageSize, WorkLevelImageSize));
    if (!Icon.isNull())
        P.drawPixmap(l.Image, Icon.pixmap(WorkLevelImageSize, WorkLevelImageSize, Enabled ? QIcon::Normal : QIcon::Disabled));
    P.setPen(Pal.color(Enabled ? QPalette::Active : QPalette::Disabled,
                       Selected ? QPalette::HighlightedText : QPalette::Text));
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. An item 100 wide and
    // 20 high at left 0 has its text at 22, which leaves 99 + 1 - 22 = 78 pixels. The lower bound
    // of 0 covers items narrower than their picture.
    P.drawText(QRect(l.TextLeft, R.top(), std::max(0, R.right() + 1 - l.TextLeft), R.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, Text);
    P.restore();
}

class TWorkLevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        DrawWorkLevelItem(*P, Option.rect, Index.data(Qt::DecorationRole).value<QIcon>(),
                          Index.data(Qt::DisplayRole).toString(), Option.palette,
                          Option.state.testFlag(QStyle::State_Selected), Option.state.testFlag(QStyle::State_Enabled));
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        // A row is at least 18 pixels high, which leaves one free pixel above and below the 16
        // pixel picture.
        s.setHeight(std::max(s.height(), WorkLevelImageSize + 2));
        return s;
    }
};

// The box face draws its item as the list does; the list opens at its drop-down width.
class TWorkLevelBoxFilter : public QObject {
public:
    // The box is the parent, so the filter lives as long as the box does. The popup window is
    // taken from the view the box has now; a view set later would not be watched.
    TWorkLevelBoxFilter(QComboBox* Box, std::function<void()> DropDown)
        : QObject(Box)
        , FBox(Box)
        , FPopup(Box->view()->window())
        , FDropDown(std::move(DropDown))
    {
        Box->installEventFilter(this);
        FPopup->installEventFilter(this);
    }
    // Returning true ends the event here, and the box never sees it. False lets it go on as usual.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FBox && Event->type() == QEvent::Paint) {
            QStylePainter p(FBox);
            // The face is painted in two steps: the style draws the frame and arrow, then the item
            // is drawn into the edit field only, so that the arrow isn't covered. The option is
            // filled by hand from the widget's state and marked as not editable.
            QStyleOptionComboBox o;
            o.initFrom(FBox);
            o.editable = false;
            o.frame = true;
            p.drawComplexControl(QStyle::CC_ComboBox, o);
            const QRect edit = FBox->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, FBox);
            const int i = FBox->currentIndex();
            // Index -1 means that no level is shown; the face then stays empty. The item is drawn
            // as not selected because the highlight belongs to the opened list.
            if (i >= 0)
                DrawWorkLevelItem(p, edit, FBox->itemIcon(i), FBox->itemText(i), FBox->palette(), false,
                                  FBox->isEnabled());
            // Without this the box would paint its own face over the one just drawn.
            return true;
        }
        // A work level changes only by a choice in the opened list: keys that would step the closed
        // box through the levels (arrows, pages, letters) open the list instead, and the wheel
        // passes the box by. A stray Down on the focused box would otherwise take the agent out
        // of the queue.
        if (Watched == FBox && Event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(Event);
            // Combinations with Ctrl or Meta are left alone so that shortcuts still work while the
            // box has the focus.
            if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
                return false;
            switch (k->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_F4:
            case Qt::Key_Space:
                FBox->showPopup();
                return true;
            default:
                // Printable characters are swallowed here, since QComboBox would otherwise jump to
                // an item starting with the typed letter. Keys such as Tab, Enter and Escape have
                // no printable text and pass through.
                if (!k->text().isEmpty() && k->text().at(0).isPrint())
                    return true;
                return false;
            }
        }
        if (Watched == FBox && Event->type() == QEvent::Wheel) {
            // Filtering keeps the box from stepping to another level, and ignoring the event lets
            // Qt offer it to the parent widget.
            Event->ignore();
            return true;
        }
        // The popup is compared as kept: while the box is being destroyed its view is gone.
        if (Watched == FPopup.data() && Event->type() == QEvent::Show && FDropDown)
            FDropDown();
        return false;
    }

private:
    QComboBox* FBox;
    // A QPointer turns null when the popup is destroyed, so the comparison in eventFilter never
    // meets a dangling address.
    QPointer<QWidget> FPopup;
    std::function<void()> FDropDown;
};
} // namespace

TMainFrm::TWorkLevelItemLayout TMainFrm::WorkLevelItemLayout(const QRect& Item, const QSize& Image)
{
    // The margin that centres the picture vertically also serves as its distance from the left
    // edge, and 4 more pixels separate it from the text. For an item at left 0, top 40, height 20
    // and a 16 pixel picture the margin is 2: the picture sits at (2, 42) and the text starts at 0
    // + 16 + 2 + 4 = 22.
    const int m = (Item.height() - Image.height()) / 2;
    return {QPoint(Item.left() + m, Item.top() + m), Item.left() + Image.width() + m + 4};
}

int TMainFrm::WorkLevelDropDownWidth() const
{
    // The measured width counts only above the minimum: 150 gives 186, while 240 stays 240.
    return std::max(FWorkLevelComboDropDownWidth, MinDropDownWidth);
}

void TMainFrm::cbWorkLevelDropDown()
{
    // The width is set on the list's view, so the box itself keeps its size. It is applied each
    // time the popup is shown and after the box is refilled.
    cbWorkLevel->view()->setMinimumWidth(WorkLevelDropDownWidth());
}

void TMainFrm::BindWorkLevelAndLayout()
{
    // Each name bound here has to exist among the window's actions, because the result is used
    // directly.
    auto bind = [this](const char* Name, std::function<void()> Handler) {
        Action(QLatin1String(Name))->OnExecute = std::move(Handler);
    };
    bind("actWorkLevel", [this] { actWorkLevelExecute(); });
    bind("actSettings", [this] { actSettingsExecute(); });
    bind("actWorkLevelChange", [this] { actWorkLevelChangeExecute(); });
    bind("actChangePMGuiMode", [this] { actChangePMGuiModeExecute(); });
    bind("actMaxMinSupFunc", [this] { actMaxMinSupFuncExecute(); });
    bind("actCloseSupFunc", [this] { actCloseSupFuncExecute(); });
    bind("actShowHideMainForm", [this] { actShowHideMainFormExecute(); });
    bind("actMainMenu", [this] { actMainMenuExecute(); });
    bind("actAbout", [this] { actAboutExecute(); });
    bind("actShowHelp", [this] { actShowHelpExecute(); });
    bind("actPhonebookAdmin", [this] { actPhonebookAdminExecute(); });
    // The queue-status button shows its action's picture, not its name.
    Action(QStringLiteral("actShowQStatus"))->setIcon(MainIcon(TMainImageList::ilMainFrm, 0));
    Action(QStringLiteral("actHideQStatus"))->setIcon(MainIcon(TMainImageList::ilMainFrm, 1));
    // The delegate and the filter both have the box as their parent and go with it, which is why
    // no member keeps them.
    cbWorkLevel->setItemDelegate(new TWorkLevelDelegate(cbWorkLevel));
    new TWorkLevelBoxFilter(cbWorkLevel, [this] { Guard(QStringLiteral("cbWorkLevelDropDown"), [this] { cbWorkLevelDropDown(); }); });
    mmAttendantMsg = new QMenu(this);
    mmAttendantMsg->setObjectName(QStringLiteral("mmAttendantMsg"));
    FSizeMoveTimer = new QTimer(this);
    // Starting a running QTimer begins its interval anew. Repeated starts therefore end in a
    // single WMExitSizeMove, 150 ms after the last of them.
    FSizeMoveTimer->setSingleShot(true);
    FSizeMoveTimer->setInterval(150);
    connect(FSizeMoveTimer, &QTimer::timeout, this, [this] { Guard(QStringLiteral("WMExitSizeMove"), [this] { WMExitSizeMove(); }); });
}

void TMainFrm::actWorkLevelExecute()
{
    const QString name = QStringLiteral("WorkLevel");
    // Looking the panel up first keeps it to one panel of this name: an existing one is shown
    // again, and a new one is registered only if none is found. WorkLevelPanel searches for the
    // same name, so the two must change together.
    TBasePanel* panel = pmFuncArea->GetPanel(name, true);
    if (panel) {
        pmFuncArea->ShowPanel(panel);
    } else if (const TBasePanelClass kind = WorkLevelPanelClass()) {
        panel = pmFuncArea->RegisterPanel(kind, name, nullptr, ppRRBal, true);
        if (panel)
            panel->SetCaption(QStringLiteral("Work level"));
    }
    // The panel is null if no class was available or registering failed. A hidden window doesn't
    // move the focus.
    if (panel && isVisible())
        panel->setFocus();
}

void TMainFrm::actSettingsExecute()
{
    const QString name = QStringLiteral("Settings");
    // Works like actWorkLevelExecute: the open panel is shown again, and a new one is registered
    // and given its caption only if there is none.
    TBasePanel* panel = pmFuncArea->GetPanel(name, true);
    if (panel) {
        pmFuncArea->ShowPanel(panel);
    } else if (const TBasePanelClass kind = SettingsPanelClass()) {
        panel = pmFuncArea->RegisterPanel(kind, name, nullptr, ppRRBal, true);
        if (panel)
            panel->SetCaption(QStringLiteral("Settings"));
    }
    if (panel && isVisible())
        panel->setFocus();
}

TBasePanelClass TMainFrm::SettingsPanelClass() const { return PanelClass<TClientSettingsFrm>(); }


void TMainFrm::actWorkLevelChangeExecute()
{
    // The box is disabled while cbWorkLevelChange waits for the server, so the command can't start
    // a second change in the middle of the first.
    if (!cbWorkLevel->isEnabled())
        return;
    cbWorkLevel->setFocus();
    cbWorkLevel->showPopup();
}

TBasePanelClass TMainFrm::WorkLevelPanelClass() const { return PanelClass<TWorkLevelFrm>(); }

// Gives null when the panel isn't open or is of another type, so callers test the result before
// they refresh it.
TWorkLevelFrm* TMainFrm::WorkLevelPanel() const
{
    return qobject_cast<TWorkLevelFrm*>(pmFuncArea->GetPanel(QStringLiteral("WorkLevel"), false));
}

namespace {

// The session panels' view of the window: its service flags and work levels and its actions.
class TMainSessionPanelsHost : public ISessionPanelsHost {
public:
    // Keeps a plain pointer and forwards to the window, which must therefore outlive this host.
    explicit TMainSessionPanelsHost(TMainFrm* Frm) : FFrm(Frm) {}
    ~TMainSessionPanelsHost() override
    {
        // Clears the registration only if it still points here, so a host registered in the
        // meantime is not thrown out by the end of an older one.
        if (SessionPanelsHost() == this)
            SetSessionPanelsHost(nullptr);
    }
    bool ServiceOn(const QString& Service) const override { return FFrm->ServiceOn(Service); }
    TCustomWorkLevel* CurrentCustomWorkLevel() const override { return FFrm->CurrentWorkLevel(); }
    void SetRequestedCustomWorkLevel(TCustomWorkLevel* Level) override { FFrm->SetRequestedWorkLevel(Level); }
    void ExecuteAction(const QString& Name) override
    {
        // An unknown action name is ignored.
        if (TFrmAction* a = FFrm->Action(Name))
            a->Execute();
    }
    bool QStatusOn() const override { return FFrm->QStatusOn(); }
    TGluePos GetGluePos(const QWidget* Form, int& XPos, int& YPos) const override
    {
        return FFrm->GetGluePos(Form, XPos, YPos);
    }
    void MoveGluedFormToPos(QWidget* Form, TGluePos Glue, int X, int Y, bool ForceOnscreen) override
    {
        FFrm->MoveGluedFormToPos(Form, Glue, X, Y, ForceOnscreen);
    }
    void CloseDomains(const QStringList& DomainNames) override { FFrm->CloseDomains(DomainNames); }
    void UpdateTrayIconDomainStatus(const QString& Col) override { FFrm->UpdateTrayIconDomainStatus(Col); }
    void ResetTrayIcon() override { FFrm->ResetTrayIcon(); }
    void QueueFormClose() override { FFrm->QueueFormClose(); }
    void QueueFormResetHiddenDomains() override { FFrm->QueueFormResetHiddenDomains(); }
    void RefreshChatPanelManagerPanels() override { FFrm->RefreshChatPanelManagerPanels(); }
    void UpdateSearchedPhonebooks() override { FFrm->UpdateSearchedPhonebooks(); }
    QPixmap GetWorkLevelIcon(const QString& WorkLevel) const override
    {
        // These are the same picture numbers as in WorkLevelPicture, chosen here by the level's
        // name instead of its enum value. Both index the same image list, so a change in one has
        // to be made in the other.
        const int index = WorkLevel == QLatin1String("queue")     ? 2
                          : WorkLevel == QLatin1String("inquiry") ? 1
                          : WorkLevel == QLatin1String("private") ? 0
                                                                  : 3;
        return MainPixmap(TMainImageList::pilWorkLevel, index);
    }

private:
    TMainFrm* FFrm;
};

} // namespace

std::unique_ptr<ISessionPanelsHost> TMainFrm::CreateSessionPanelsHost()
{
    return std::make_unique<TMainSessionPanelsHost>(this);
}

namespace {
// The first text is the internal name the server's data carries, the second is what the agent
// sees. SetWorkLevelData recognises a borrowing by the first, and UpdateWorkLevelCombo removes a
// leftover item by the second.
const QString Borrowed = QStringLiteral("builtinBorrowed");
const QString BorrowedText = QStringLiteral("Borrowed from dialer");
// The services in the order the set-work-level request lists them.
const char* const RequestServices[] = {"callIncInquiry", "callIncPush",  "callIncPull",  "emailIncPush",
                                       "emailIncPull",   "chatIncPush",  "chatIncPull",  "callOutPush",
                                       "callOutPull",    "callCampPush", "callCampPull", "callCampDialer"};
// Services that make a queue level choosable.
const char* const QueueServices[] = {"callIncPush", "emailIncPush", "callOutPush", "callCampPush",
                                     "callIncPull", "emailIncPull", "callOutPull", "callCampPull",
                                     "callCampDialer", "chatIncPush", "chatIncPull"};

int WorkLevelPicture(TWorkLevel Level)
{
    switch (Level) {
    case wlQueue: return 2;
    case wlInquiry: return 1;
    case wlPrivate: return 0;
    default: return 3;
    }
}
} // namespace

// Server data names a level by its DBName, while the box only knows the GuiName, hence the switch.
// The first exact match wins; a missing list or an unknown name gives null.
TCustomWorkLevel* TMainFrm::FindWorkLevel(const QString& Name, bool ByGuiName) const
{
    TCustomWorkLevelList* list = CustomWorkLevels();
    for (int i = 0; list && i < list->Count(); ++i) {
        TCustomWorkLevel* l = list->WorkLevel(i);
        if ((ByGuiName ? l->GuiName() : l->DBName()) == Name)
            return l;
    }
    return nullptr;
}

void TMainFrm::FillWorkLevelCombo()
{
    // Clearing and filling move the current index. With the signals blocked, that isn't taken for
    // a choice made by the agent.
    const QSignalBlocker block(cbWorkLevel);
    cbWorkLevel->clear();
    // Access to a single one of the queue services is enough to offer the queue levels.
    bool queue = false;
    for (const char* s : QueueServices)
        queue = queue || HasAccess(alUse, QLatin1String(s));
    const bool inquiry = HasAccess(alUse, QStringLiteral("callIncInquiry"));
    TCustomWorkLevelList* list = CustomWorkLevels();
    for (int i = 0; list && i < list->Count(); ++i) {
        const TCustomWorkLevel* l = list->WorkLevel(i);
        // Queue levels need one of the queue services and inquiry levels need callIncInquiry.
        // Levels of other kinds are listed without a check.
        if ((l->WorkLevel() == wlQueue && !queue) || (l->WorkLevel() == wlInquiry && !inquiry))
            continue;
        cbWorkLevel->addItem(MainIcon(TMainImageList::pilWorkLevel, WorkLevelPicture(l->WorkLevel())), l->GuiName());
    }
    // The text width is extended by the picture's width, since every item is drawn with its
    // picture in front.
    FWorkLevelComboDropDownWidth = ComboItemsWidth(cbWorkLevel) + WorkLevelImageSize;
    cbWorkLevelDropDown();
    // Clearing the box lost its selection, so the level in force is selected again.
    UpdateWorkLevelCombo();
}

// Makes the box show FCurrentWorkLevel, not the last choice. This is why cbWorkLevelChange calls
// it after sending: the box goes back to the old level unless the server's data has already set
// the new one.
void TMainFrm::UpdateWorkLevelCombo()
{
    const QSignalBlocker block(cbWorkLevel);
    const bool borrowed = FCurrentWorkLevel && FCurrentWorkLevel->DBName() == Borrowed;
    // The borrowed level is a placeholder outside the filled list, so its item is added when
    // needed, and only once.
    if (borrowed && cbWorkLevel->findText(FCurrentWorkLevel->GuiName()) < 0)
        cbWorkLevel->addItem(MainIcon(TMainImageList::pilWorkLevel, 3), FCurrentWorkLevel->GuiName());
    // Without a current level, or with one that was left out of the box, the index becomes -1 and
    // the face stays empty.
    cbWorkLevel->setCurrentIndex(FCurrentWorkLevel ? cbWorkLevel->findText(FCurrentWorkLevel->GuiName()) : -1);
    // Removed only after the index has moved to the level in force. Taking out the item while it
    // was current would make QComboBox pick a neighbour by itself.
    if (!borrowed)
        if (int b = cbWorkLevel->findText(BorrowedText); b >= 0)
            cbWorkLevel->removeItem(b);
}

// Takes over what the server reports in a fixed order: first the level, then the service flags,
// then the views that depend on them. The panels, the chat window and the menu at the end would
// show the old state if they were updated earlier.
void TMainFrm::SetWorkLevelData(const TWorkLevelData* Data)
{
    if (!Data)
        return;
    const QString fn = QStringLiteral("SetWorkLevelData");
    LogDebug(fn, QStringLiteral("WorkLevelData received"),
             {WorkLevelToString(Data->WorkLevel), Data->CustomWorkLevel,
              FRequestedWorkLevel ? FRequestedWorkLevel->DBName() + QStringLiteral(" - ") + FRequestedWorkLevel->GuiName()
                                  : QStringLiteral(" - ")});
    // The initial level changes nothing: the current level, the flags and the box all stay as they
    // are.
    if (Data->CustomWorkLevel == QLatin1String("builtinInitial"))
        return;
    TCustomWorkLevel* next = nullptr;
    if (Data->CustomWorkLevel == Borrowed) {
        // One placeholder, reused: a second borrowing keeps the level from before the first.
        if (!FBorrowedPlaceholder)
            FBorrowedPlaceholder = std::make_unique<TCustomWorkLevel>(Borrowed, BorrowedText, QString());
        next = FBorrowedPlaceholder.get();
        // The level to go back to is noted only on the step into borrowing.
        // RestoreWorkLevelBeforeBorrowing uses it later.
        if (FCurrentWorkLevel != next)
            builtinBorrowedPreviousWorklevel = FCurrentWorkLevel;
    } else if (!Data->CustomWorkLevel.isEmpty()) {
        // A name missing from the list gives null; the box then shows no level and the activity
        // menu works with wlUnknown.
        next = FindWorkLevel(Data->CustomWorkLevel, false);
    } else {
        // Data without a level name is taken as the answer to the latest request, so the requested
        // level becomes the current one.
        next = FRequestedWorkLevel;
    }
    SetCurrentWorkLevel(next);
    UpdateWorkLevelCombo();
    UpdateStatusField();
    // Entry by entry this follows the order of RequestServices, and the loop below pairs the two
    // by index. A service added to or moved in one of them needs the same change in the other, and
    // the loop's count has to match both.
    const QString values[] = {Data->CallIncInq,  Data->CallIncPush,  Data->CallIncPull, Data->EmailIncPush,
                              Data->EmailIncPull, Data->ChatIncPush, Data->ChatIncPull, Data->CallOutPush,
                              Data->CallOutPull,  Data->CallCampPush, Data->CallCampPull, Data->CallCampDialer};
    // Both "true" and "personal" switch a service on; other values, an empty one included, switch
    // it off. With "personal" in the second entry, callIncPush is on.
    for (int i = 0; i < 12; ++i)
        FServiceOn.insert(QLatin1String(RequestServices[i]),
                          values[i] == QLatin1String("true") || values[i] == QLatin1String("personal"));
    // An open work-level panel shows the new level and flags (its boxes read both).
    if (TWorkLevelFrm* panel = WorkLevelPanel())
        panel->SetCurrentCustomWorkLevel();
    LogDebug(fn, QStringLiteral("Service set"),
             {QStringLiteral("CallIncInq: ") + Data->CallIncInq, QStringLiteral("CallIncPush: ") + Data->CallIncPush,
              QStringLiteral("CallIncPull: ") + Data->CallIncPull, QStringLiteral("EmailIncPush: ") + Data->EmailIncPush,
              QStringLiteral("EmailIncPull: ") + Data->EmailIncPull, QStringLiteral("CallOutPush: ") + Data->CallOutPush,
              QStringLiteral("CallOutPull: ") + Data->CallOutPull, QStringLiteral("CallCampPush: ") + Data->CallCampPush,
              QStringLiteral("CallCampPull: ") + Data->CallCampPull,
              QStringLiteral("CallCampDialer: ") + Data->CallCampDialer,
              QStringLiteral("ChatIncPush: ") + Data->ChatIncPush, QStringLiteral("ChatIncPull: ") + Data->ChatIncPull});
    cbWorkLevel->update();
    // A timer that is already running is left alone, so a quick series of data can't keep pushing
    // its end back.
    if (QTimer* t = Timer(QStringLiteral("DomainStatusDelayTimer")); !t->isActive())
        t->start();
    // The service panels, the chat window and the activity menu follow the services.
    UpdateServicePanels();
    UpdateChatWindow();
    BuildAttendantMsgMenu();
    RefreshPCROverview();
}

// Writes the window's pointer and the session user's together so that the two don't drift apart.
// The level is only pointed to, not owned here, and null means that none is in force.
void TMainFrm::SetCurrentWorkLevel(TCustomWorkLevel* Level)
{
    FCurrentWorkLevel = Level;
    // The session's own record (what the activity rules and the session cache read).
    if (auto* user = FAgent ? dynamic_cast<TAgentUser*>(FAgent->AgentUser()) : nullptr)
        user->FCurrentCustomWorkLevel = Level;
}

void TMainFrm::cbWorkLevelChange()
{
    // A change while the list is open is only the user browsing it.
    if (cbWorkLevel->view()->isVisible())
        return;
    // Stays disabled until the answer is in, so no second choice can be made while SendLockAndWait
    // is waiting.
    cbWorkLevel->setEnabled(false);
    const QString text = cbWorkLevel->currentText();
    TCustomWorkLevel* level = FindWorkLevel(text, true);
    // Picking the level already in force sends nothing. Without a current level, any known choice
    // is sent.
    if (level && (!FCurrentWorkLevel || text != FCurrentWorkLevel->GuiName())) {
        // Recorded before the request goes out, because the server's data can arrive during the
        // wait and SetWorkLevelData reads this when the data names no level.
        FRequestedWorkLevel = level;
        TKeyValueList services;
        for (const char* s : RequestServices) {
            const QString name = QLatin1String(s);
            // All services are listed in the request. One the agent has no access to is sent as
            // "false" whatever the level would ask for.
            services.SetAsIdentifier(name, HasAccess(alUse, name) ? level->GetServiceLoginLevel(name)
                                                                  : QStringLiteral("false"));
        }
        const IQxAgentUser* user = FAgent ? FAgent->AgentUser() : nullptr;
        const QStringList excluded = user ? user->ExcludedDomainsOnServiceLogin() : QStringList();
        // A missing agent link takes the same path as a refused request: it is logged, and the box
        // returns to the level in force.
        if (!FAgent || !FAgent->SendLockAndWait(std::make_unique<MSetWorkLevel>(services, excluded, level->DBName())))
            LogDebug(QStringLiteral("cbWorkLevelChange"), QStringLiteral("Failed to set work level"), {level->GuiName()});
        // The box shows the level in force until the server confirms the change.
        UpdateWorkLevelCombo();
        if (TWorkLevelFrm* panel = WorkLevelPanel())
            panel->SetCurrentCustomWorkLevel();
    }
    // Reached on both paths, so the box is enabled again even when nothing was sent.
    cbWorkLevel->setEnabled(true);
}

// Changes only what the box displays, using the first private level in the list. FCurrentWorkLevel
// stays untouched, and the blocked signals keep the change from being handled as the agent's
// choice.
void TMainFrm::SetInitialWorkLevelToPrivate()
{
    QString text;
    TCustomWorkLevelList* list = CustomWorkLevels();
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->WorkLevel(i)->WorkLevel() == wlPrivate) {
            text = list->WorkLevel(i)->GuiName();
            break;
        }
    const QSignalBlocker block(cbWorkLevel);
    cbWorkLevel->setCurrentIndex(cbWorkLevel->findText(text));
    cbWorkLevel->update();
}

void TMainFrm::RestoreWorkLevelBeforeBorrowing()
{
    // Acts only while the placeholder is current and an earlier level was noted. The box and the
    // service flags are not touched here.
    if (FCurrentWorkLevel && FCurrentWorkLevel->DBName() == Borrowed && builtinBorrowedPreviousWorklevel)
        SetCurrentWorkLevel(builtinBorrowedPreviousWorklevel);
}


// ---- what follows the services ------------------------------------------------------------------

void TMainFrm::UpdateServicePanels()
{
    const QString domainState = QStringLiteral("DomainState");
    // The two panels exclude each other: with the dialer service on, the domain state panel is
    // closed; with it off, the dialer campaign panel is closed.
    if (ServiceOn(QStringLiteral("callCampDialer"))) {
        if (pmFuncArea->GetPanel(domainState, false))
            pmFuncArea->ClosePanel(domainState);
    } else if (pmFuncArea->GetPanel(QStringLiteral("DialerCampaign"), false)) {
        pmFuncArea->ClosePanel(QStringLiteral("DialerCampaign"));
    }
    // A domain state panel still open at this point needs fresh data for the new services. If the
    // request can't be sent or fails, the panel is closed so that it doesn't go on showing
    // outdated states.
    if (pmFuncArea->GetPanel(domainState, false) &&
        (!FAgent || !FAgent->SendLockAndWait(std::make_unique<MGetServiceDomainStatus>()))) {
        LogDebug(QStringLiteral("SetWorkLevelData"), QStringLiteral("Failed to get service domain status"));
        pmFuncArea->ClosePanel(domainState);
    }
}

void TMainFrm::UpdateChatWindow()
{
    // Either chat service, pushed or pulled, is enough to keep the chat window.
    const bool chat = ServiceOn(QStringLiteral("chatIncPush")) || ServiceOn(QStringLiteral("chatIncPull"));
    if (!chat) {
        ReleaseChatWindow();
        return;
    }
    // Work-level data can arrive many times while chat stays on; the existing window is kept as it
    // is.
    if (FChatMainFrm)
        return;
    // The window's own screen decides how many columns fit, then the primary screen, and with no
    // screen at all a width of 1280 is assumed.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int panels = VisibleColumnsFor(s ? s->geometry().width() : 1280, GetClientConfig(QStringLiteral("max_vis_chat_pan")));
    FChatMainFrm = CreateChatMainForm(panels);
    if (!FChatMainFrm)
        return;
    FChatMainFrm->show();
    if (IsSettingOn(QStringLiteral("always_on_top")))
        ApplicationDeactivate();
}


void TMainFrm::RefreshPCROverview()
{
    if (IPCROverview* overview = PCROverview())
        overview->RefreshWLChange();
}

// ---- the activity menu --------------------------------------------------------------------------

TAttendantMessageList* TMainFrm::AttendantMessages() const
{
    // The list belongs to the session user and is only lent out here. Without a user, or before
    // the user has a list, the result is null, which BuildAttendantMsgMenu tests.
    TAgentUser* user = SessionAgentUser();
    return user ? user->FAvailableAttendantMessages.get() : nullptr;
}

void TMainFrm::BuildAttendantMsgMenu()
{
    // An item's click waits for the server, whose work-level data rebuilds this menu: that item
    // leaves once its click is over, the others at once.
    for (QAction* a : mmAttendantMsg->actions()) {
        mmAttendantMsg->removeAction(a);
        RetireMenuItem(a);
    }
    const TAttendantMessageList* list = AttendantMessages();
    // Without a current level the messages are checked against wlUnknown.
    const TWorkLevel level = FCurrentWorkLevel ? FCurrentWorkLevel->WorkLevel() : wlUnknown;
    for (int i = 0; list && i < list->Count(); ++i) {
        TAttendantMessage* m = list->Message(i);
        // Messages meant only for logging out have no place in this menu.
        if (!m || m->AllowedOnlyOnLogout())
            continue;
        // "$" parts caption and duration: the item shows them apart, its data keeps the caption.
        const QString caption = m->GetDisplayText();
        QString text = caption;
        // Only the first "$" is replaced. A message "Lunch$30" appears as "Lunch", a tab and "30",
        // which QMenu sets in a separate column, while the item's data stays "Lunch$30".
        if (const qsizetype split = text.indexOf(QLatin1Char('$')); split >= 0)
            text[split] = QLatin1Char('\t');
        QAction* item = mmAttendantMsg->addAction(text);
        item->setData(caption);
        // A message that doesn't fit the current level stays visible but can't be chosen.
        item->setEnabled(m->IsActiveBasedOnWorkLevel(level));
        connect(item, &QAction::triggered, this, [this, item] {
            // Goes through RunMenuItem so that a rebuild of the menu during the click can
            // recognise this item and spare it until the click is over.
            RunMenuItem(item, [this, item] {
                Guard(QStringLiteral("AttendantMessageMenuItemSelected"), [this, item] { AttendantMessageMenuItemSelected(item); });
            });
        });
    }
    // "Other..." is offered only if at least one message can be used at the current level.
    if (list && list->HasActiveBasedOnWorkLevel(level)) {
        // "$" parts caption and short-cut for the item's drawing.
        TFrmAction* open = Action(QStringLiteral("actOpenAttendantMsg"));
        const QString caption = QStringLiteral("Other...") + QLatin1Char('$') +
                                open->shortcut().toString(QKeySequence::NativeText);
        QAction* other = mmAttendantMsg->addAction(QString(caption).replace(QLatin1Char('$'), QLatin1Char('\t')));
        other->setData(caption);
        other->setEnabled(true);
        connect(other, &QAction::triggered, this, [this, open] {
            Guard(QStringLiteral("actOpenAttendantMsgExecute"), [open] {
                // The action may have no handler bound, and calling an empty std::function would
                // throw.
                if (open->OnExecute)
                    open->OnExecute();
            });
        });
    }
    // An open panel showing these messages is refreshed with the menu, so both follow the same
    // level.
    if (pmFuncArea->GetPanel(QStringLiteral("AttendantMsg"), false))
        RefreshAttendantMsgPanel();
}

void TMainFrm::RunMenuItem(QAction* Item, const std::function<void()>& Body)
{
    // Clicks can nest while an outer one waits for the server, so the item running before is kept
    // and put back afterwards. The QPointer turns null if that item is deleted in the meantime.
    const QPointer<QAction> outer = FMenuItemRunning;
    FMenuItemRunning = Item;
    Body();
    FMenuItemRunning = outer;
}

// The caller takes the item out of the menu first. Deleting the running item at once would destroy
// a QAction whose triggered signal is still being delivered; deleteLater leaves that to the event
// loop.
void TMainFrm::RetireMenuItem(QAction* Item)
{
    // A menu rebuilt while the server is waited for (state after state) must not pile up items
    // until the wait ends: only the item whose click runs now waits for the event loop.
    if (Item == FMenuItemRunning)
        Item->deleteLater();
    else
        delete Item;
}

void TMainFrm::actPhonebookAdminExecute()
{
    // The window works on the session user's data, so without a user the command does nothing.
    if (TAgentUser* user = SessionAgentUser())
        ShowPhonebookAdminWindow(*user);
}
