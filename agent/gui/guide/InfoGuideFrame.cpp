/*
 * Lets the agent pick a guide, give values for its keys or a free text, and read the topics the
 * server finds. OnCreate builds the controls, loads the guides and connects the signals;
 * SetSessionData then brings back the free-text history and the last guide from data that outlives
 * the panel. Search turns the grid's cells into server parameters and fills the headline list and
 * FHitList side by side, and ShowTopic uses the row as index into FHitList to fetch the text. One
 * combo, FValue, is laid over the grid cell being edited; eventFilter opens it through
 * BeginValueEdit, and CommitValue or CancelValue closes it. FKeyBuf, FForceDropDown and
 * FCommitting carry the state between these steps, so both ways of closing reset them.
 */
#include "agent/gui/guide/InfoGuideFrame.h"

#include "agent/core/ObjectRefU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/gui/sessionpanels/InfoGuideU.h"
#include "agent/model/AgentDataModule.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/MainWindowFacadeU.h"
#include "agent/model/ModelDBU.h"
#include "agent/model/ValueSetU.h"
#include "gui/dialogs/InformationForm.h"
#include "platform/shell/ShellU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SystemU.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString Module = QStringLiteral("InfoGuideFrame");
const QString PanelCaption = QStringLiteral("Information Guide");
// Rows sent to the server: the guide's first five keys.
constexpr int SearchedKeys = 5;
// The value cell holds the chosen value's database name under this role (none: typed text).
constexpr int ValueRole = Qt::UserRole;
// Shared by the guide list and the value list. DropWidth compares against it through
// maxVisibleItems, so a list of 8 entries gets no room for a scroll bar and one of 9 does.
constexpr int ListDropDownCount = 8;

// The link a topic consists of (at its first character, or after a "<"), followed by the end or
// a line break: http, https or mailto only; a path or a file: link stays shown text.
QString TopicLink(const QString& Text)
{
    // The link ends at a blank, an angle bracket or a quote, and after an optional ">" only a line
    // break or the end may follow. A link followed by more words on its line therefore does not
    // match, while a link alone on the first line matches whatever the later lines say.
    static const QRegularExpression link(QStringLiteral("^<?((?:https?://|mailto:)[^\\s<>\"]+)>?(?:\\r?\\n|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = link.match(Text);
    // Group 1 leaves out the angle brackets, so the result can be opened as it is; an empty string
    // means no link.
    return m.hasMatch() ? m.captured(1) : QString();
}

// A combo's list width: its own width or the widest item (text + 6 in Font), a scroll bar more
// beyond its drop-down count.
int DropWidth(const QComboBox* Combo, const QFont& Font)
{
    const QFontMetrics fm(Font);
    int w = Combo->width();
    for (int i = 0; i < Combo->count(); ++i)
        w = qMax(w, fm.horizontalAdvance(Combo->itemText(i)) + 6);
    if (Combo->count() > Combo->maxVisibleItems())
        w += Combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return w;
}

// The criteria grid's cells: a value cell gets a sunken inner edge at its top (the shadow colour)
// and bottom (the 3D light colour, Midlight: Light is the cells' own white), so the values read as
// fields to fill.
class TCriteriaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Purely decoration: the base class draws the cell first, and the two edge lines go on top of
    // it, or the cell's background would cover them.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::paint(Painter, Option, Index);
        if (Index.column() != 1)
            return;
        const QRect r = Option.rect;
        // The view paints its other cells with the same painter, so the pen has to be put back.
        Painter->save();
        Painter->setPen(Option.palette.color(QPalette::Shadow));
        Painter->drawLine(r.left(), r.top(), r.right(), r.top());
        Painter->setPen(Option.palette.color(QPalette::Midlight));
        Painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        Painter->restore();
    }
};

// Null both when there is no agent and when the agent's user is of another type, so callers must
// test the result.
TAgentUser* SessionAgentUser()
{
    TQxAgent* agent = QxAgent();
    return agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
}
} // namespace

TInfoGuidePanel::TInfoGuidePanel(TPanelManager* Owner) : TBasePanel(Owner) {}

// The focusChanged handler reads btnSearch. Qt drops a receiver's connections only in the QObject
// destructor, which runs after the QWidget destructor has deleted the children, so the connection
// is cut here first.
TInfoGuidePanel::~TInfoGuidePanel()
{
    // Children going away move the focus: nothing of this panel may answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
}

// The order matters: controls first, then the event filters, then the guides, and the signals
// last, so that filling the guide list does not run the handlers on a half-built panel. The first
// guide is therefore set up by a direct call of GuideChanged.
void TInfoGuidePanel::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(PanelCaption);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    outer->addWidget(pnlBody);

    pnlSearch = new QWidget(pnlBody);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto* searchLayout = new QVBoxLayout(pnlSearch);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    gbSearch = new QGroupBox(QStringLiteral("     ") + QStringLiteral("Search criteria"), pnlSearch);
    gbSearch->setObjectName(QStringLiteral("gbSearch"));
    auto* criteria = new QGridLayout(gbSearch);
    // The triangle sits in the caption's leading blanks.
    imTriangle = new QToolButton(gbSearch);
    imTriangle->setObjectName(QStringLiteral("imTriangle"));
    imTriangle->setAutoRaise(true);
    imTriangle->setArrowType(Qt::DownArrow);
    imTriangle->setFixedSize(14, 14);
    imTriangle->move(4, 0);
    imTriangle->setToolTip(QStringLiteral("Hide") + QLatin1Char(' ') + QStringLiteral("search criteria"));
    imTriangle->setAccessibleName(QStringLiteral("search criteria"));
    auto* lblGuide = new QLabel(QStringLiteral("Guide"), gbSearch);
    cbGuides = new QComboBox(gbSearch);
    cbGuides->setObjectName(QStringLiteral("cbGuides"));
    cbGuides->setAccessibleName(QStringLiteral("Guide"));
    cbGuides->setToolTip(QStringLiteral("Select a guide to search in"));
    cbGuides->setMaxVisibleItems(ListDropDownCount);
    lblGuide->setBuddy(cbGuides);
    grdCriteria = new QTableWidget(0, 2, gbSearch);
    grdCriteria->setObjectName(QStringLiteral("grdCriteria"));
    grdCriteria->setAccessibleName(QStringLiteral("Search criteria"));
    auto* keyHeader = new QTableWidgetItem(QStringLiteral("Key"));
    keyHeader->setToolTip(QStringLiteral("Search key"));
    auto* valueHeader = new QTableWidgetItem(QStringLiteral("Value"));
    valueHeader->setToolTip(QStringLiteral("Search value"));
    grdCriteria->setHorizontalHeaderItem(0, keyHeader);
    grdCriteria->setHorizontalHeaderItem(1, valueHeader);
    QFont bold = grdCriteria->horizontalHeader()->font();
    bold.setBold(true);
    grdCriteria->horizontalHeader()->setFont(bold);
    grdCriteria->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grdCriteria->horizontalHeader()->setStretchLastSection(true);
    grdCriteria->verticalHeader()->hide();
    // The grid can do without scroll bars because GuideChanged fixes its height to the header and
    // all its rows.
    grdCriteria->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdCriteria->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdCriteria->setShowGrid(false);
    grdCriteria->setWordWrap(false);
    grdCriteria->setTextElideMode(Qt::ElideRight);
    grdCriteria->setItemDelegate(new TCriteriaDelegate(grdCriteria));
    grdCriteria->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers open the grid's own editor, which serves the keys without a list of values.
    // For keys that have one, eventFilter takes typed letters and Enter before the grid sees them.
    grdCriteria->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::DoubleClicked);
    lblFreeText = new QLabel(QStringLiteral("Free text"), gbSearch);
    cbFreeText = new QComboBox(gbSearch);
    cbFreeText->setObjectName(QStringLiteral("cbFreeText"));
    cbFreeText->setEditable(true);
    cbFreeText->setInsertPolicy(QComboBox::NoInsert);
    cbFreeText->setAccessibleName(QStringLiteral("Free text"));
    cbFreeText->setToolTip(QStringLiteral("Text to look for in the subject or text body"));
    lblFreeText->setBuddy(cbFreeText);
    btnClear = new QPushButton(QStringLiteral("Clear"), gbSearch);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setToolTip(QStringLiteral("Clear all search criteria"));
    btnSearch = new QPushButton(QStringLiteral("Search"), gbSearch);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setToolTip(QStringLiteral("Search selected guide for subjects matching the given criteria"));
    btnSearch->setEnabled(false);
    criteria->addWidget(lblGuide, 0, 0);
    criteria->addWidget(cbGuides, 0, 1, 1, 3);
    criteria->addWidget(grdCriteria, 1, 0, 1, 4);
    criteria->addWidget(lblFreeText, 2, 0);
    criteria->addWidget(cbFreeText, 2, 1, 1, 3);
    criteria->addWidget(btnClear, 3, 2);
    criteria->addWidget(btnSearch, 3, 3);
    criteria->setColumnStretch(1, 1);
    // The combo is in no layout: PlaceValueEditor puts it over a cell by hand. A single combo
    // serves all the rows, and its "row" property tells which row it is editing.
    FValue = new QComboBox(gbSearch);
    FValue->setObjectName(QStringLiteral("FValue"));
    FValue->setAccessibleName(QStringLiteral("Search value"));
    // Editable so the part of a value after the typed letters shows selected; what it commits is
    // always one of its entries.
    FValue->setEditable(true);
    FValue->setInsertPolicy(QComboBox::NoInsert);
    FValue->setMaxVisibleItems(ListDropDownCount);
    FValue->hide();
    gbHitList = new QGroupBox(QStringLiteral("Result: headlines"), pnlSearch);
    gbHitList->setObjectName(QStringLiteral("gbHitList"));
    gbHitList->setToolTip(QStringLiteral("Subject headlines found during the search"));
    gbHitList->setMinimumHeight(25);
    auto* hitLayout = new QVBoxLayout(gbHitList);
    lbHeadlines = new QListWidget(gbHitList);
    lbHeadlines->setObjectName(QStringLiteral("lbHeadlines"));
    lbHeadlines->setAccessibleName(QStringLiteral("Headlines"));
    hitLayout->addWidget(lbHeadlines);
    searchLayout->addWidget(gbSearch);
    searchLayout->addWidget(gbHitList, 1);

    gbText = new QGroupBox(QStringLiteral("Result: text"), pnlBody);
    gbText->setObjectName(QStringLiteral("gbText"));
    gbText->setMinimumHeight(50);
    auto* textLayout = new QVBoxLayout(gbText);
    textLayout->setContentsMargins(2, 15, 2, 2);
    reTopic = new QTextEdit(gbText);
    reTopic->setObjectName(QStringLiteral("reTopic"));
    reTopic->setReadOnly(true);
    reTopic->setAcceptRichText(false);
    reTopic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reTopic->setAccessibleName(QStringLiteral("Topic"));
    pnlButtons = new QWidget(gbText);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnCopy = new QPushButton(QStringLiteral("Copy"), pnlButtons);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setToolTip(QStringLiteral("Copy the guide text"));
    btnCopy->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(btnCopy);
    // The copy button shows in the maximized mode alone; SyncGuiMode switches it.
    pnlButtons->hide();
    textLayout->addWidget(reTopic, 1);
    textLayout->addWidget(pnlButtons);

    tmrSelectDelay = new QTimer(this);
    tmrSelectDelay->setSingleShot(true);
    // A level of 0 waits 310 ms and a level of 2 waits 2 * 260 + 310 = 830 ms. The wait grows with
    // the keyboard's delay so that a key held down moves on to the next row before the timer runs
    // out.
    tmrSelectDelay->setInterval(KeyboardDelayLevel() * 260 + 310);

    SetShouldBeRememberedOnClose(true);
    SetCloseBtnVisible(true);
    SetGuiModeControlVisible(true);
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));

    pnlBody->installEventFilter(this);
    grdCriteria->installEventFilter(this);
    grdCriteria->viewport()->installEventFilter(this);
    // For the editable combos both the combo and its line edit are watched, since key and focus
    // events can reach either. The line edit exists only after setEditable(true), so the filters
    // have to be installed after that call.
    FValue->installEventFilter(this);
    FValue->lineEdit()->installEventFilter(this);
    cbFreeText->installEventFilter(this);
    cbFreeText->lineEdit()->installEventFilter(this);
    lbHeadlines->viewport()->installEventFilter(this);
    cbGuides->installEventFilter(this);

    // Stays false when loading throws, so a failed load ends the same way as an empty list: the
    // guide box disabled and the message shown.
    bool any = false;
    try {
        any = TInfoGuideLoader::LoadFromDB(cbGuides);
    } catch (const Exception& e) {
        Log(TLogType::Error, Module, QStringLiteral("OnCreate"), e.Message());
    }
    // Each key offers the values of the main window's value set of its name.
    IMainWindowFacade* facade = MainWindowFacade();
    for (int g = 0; g < cbGuides->count(); ++g) {
        TInfoGuide* guide = TInfoGuideLoader::GuideOf(cbGuides, g);
        for (int k = 0; guide && k < guide->Keys.Count(); ++k) {
            TUDataKey* key = guide->Keys.Key(k);
            // A key that keeps an empty list, because there is no main window or no value set of
            // its name, is not an error: BeginValueEdit leaves such a key to the grid's own
            // editor.
            key->Values().Clear();
            if (!facade || !facade->GetHasValueSet(key->DBName()))
                continue;
            if (TValueSet* set = facade->GetValueSet(key->DBName()))
                for (TQxObject* v : set->Values())
                    if (v)
                        key->Values().AddObject(v->GuiName(),
                                                new TQxObject(QString(), v->DBName(), nullptr, v->GuiName(), false));
        }
    }
    // Measured once, as the guides do not change after this point; eventFilter applies it when the
    // guide box is shown.
    FGuideDropWidth = DropWidth(cbGuides, window()->font());
    cbGuides->setEnabled(any);
    if (!any) {
        gbHitList->setTitle(QStringLiteral("No guide is available at the moment."));
        ShowInformation(PanelCaption, QStringLiteral("No guide is available at the moment."));
    } else {
        // The signal is not connected yet, so the index change alone would leave the criteria grid
        // empty.
        cbGuides->setCurrentIndex(0);
        GuideChanged();
    }
    UpdateGuideControls();

    connect(cbGuides, &QComboBox::currentIndexChanged, this, &TInfoGuidePanel::GuideChanged);
    connect(btnSearch, &QPushButton::clicked, this, &TInfoGuidePanel::Search);
    connect(btnClear, &QPushButton::clicked, this, &TInfoGuidePanel::Clear);
    connect(imTriangle, &QToolButton::clicked, this, [this] { SetCriteriaShown(!FCriteriaShown); });
    connect(btnCopy, &QPushButton::clicked, this, &TInfoGuidePanel::CopyTopic);
    connect(cbFreeText, &QComboBox::editTextChanged, this, &TInfoGuidePanel::UpdateSearchEnabled);
    // Qt::UserRole + 1 holds the text that belonged to the chosen value. If a cell showing "North"
    // with a database name is changed to "Nor" in the grid's editor, the texts differ and the
    // database name is dropped, so that Search sends "Nor". FCommitting stops the handler from
    // answering its own setData and keeps it out of the way while CommitValue writes the cell.
    connect(grdCriteria, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        // A text typed in the cell's own editor is taken as typed, no value chosen.
        if (Item && Item->column() == 1 && !FCommitting && Item->data(ValueRole).isValid() &&
            Item->text() != Item->data(Qt::UserRole + 1).toString()) {
            FCommitting = true;
            Item->setData(ValueRole, QVariant());
            FCommitting = false;
        }
        UpdateSearchEnabled();
    });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so preparing
    // the list in BeginValueEdit does not commit anything.
    connect(FValue, &QComboBox::activated, this, [this] { CommitValue(); });
    connect(FValue, &QComboBox::currentTextChanged, this, &TInfoGuidePanel::UpdateSearchEnabled);
    // Mouse selection shows the topic at once; keys go through the delay.
    connect(lbHeadlines, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (FMouseSelection) {
            FMouseSelection = false;
            tmrSelectDelay->stop();
            ShowTopic(Row);
            return;
        }
        // Starting a running timer sets it back to the full wait, so going through ten rows by key
        // asks the server for the last one alone.
        tmrSelectDelay->start();
    });
    connect(tmrSelectDelay, &QTimer::timeout, this, &TInfoGuidePanel::ShowSelectedTopic);
    connect(lbHeadlines, &QListWidget::itemDoubleClicked, this, [this] {
        // A topic still waiting for the delay is fetched first; otherwise the copy would take the
        // text of the topic shown before.
        if (tmrSelectDelay->isActive())
            ShowSelectedTopic();
        CopyTopic();
    });
    // Search is the default button while the focus is in the panel.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
        const bool inside = Now && isAncestorOf(Now);
        // Moves of the focus within the panel end here; the default button changes when the panel
        // is entered or left, and between those UpdateSearchEnabled keeps it right.
        if (inside == FCanHaveDefaultBtn)
            return;
        FCanHaveDefaultBtn = inside;
        btnSearch->setDefault(inside && btnSearch->isEnabled());
    });
    // SyncGuiMode does nothing while the buttons are missing, so the current mode is applied once
    // more now that all controls exist.
    SyncGuiMode(GuiMode());
}

// The guide and the free texts are read from the combos, so they are stored before the base class
// takes the panel down.
void TInfoGuidePanel::OnDestroy()
{
    StoreLastGuide();
    StoreFreeTexts();
    const TAgentUser* user = SessionAgentUser();
    // The height is written only for a user with this setting on. A height of 0 is not stored, so
    // the registry keeps its former value.
    if (DesiredHeight() != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

// Null without a reference and also when it holds an object of another type. The store methods
// then skip their work, so the panel can run before SetSessionData has been called.
TSessionData* TInfoGuidePanel::Data() const
{
    return FSessionData ? dynamic_cast<TSessionData*>(FSessionData->Obj()) : nullptr;
}

// Null detaches the panel and changes nothing on screen. A reference that does not yet hold a
// TSessionData gets a new, empty one, so after that check Data() is not null.
void TInfoGuidePanel::SetSessionData(TObjectRef* Data)
{
    FSessionData = Data;
    if (!FSessionData)
        return;
    if (!dynamic_cast<TSessionData*>(FSessionData->Obj()))
        FSessionData->SetObj(std::make_unique<TSessionData>());
    TSessionData* data = this->Data();
    // Without the block, the entries and the cleared text would each run UpdateSearchEnabled.
    cbFreeText->blockSignals(true);
    cbFreeText->clear();
    TStringList texts;
    texts.SetCommaText(data->FreeTexts);
    for (int i = 0; i < texts.Count(); ++i)
        cbFreeText->addItem(texts.Strings(i));
    // The first entry added to an empty combo becomes the current one. Taking the index back to -1
    // and emptying the text offers the history without making its newest text a criterion.
    cbFreeText->setCurrentIndex(-1);
    cbFreeText->setEditText(QString());
    cbFreeText->blockSignals(false);
    // The first guide is used when the stored one is not in the list. The search for the id has to
    // be over before the index is set, because GuideChanged writes the new guide's id into
    // LastGuideID.
    int at = 0;
    for (int i = 0; i < cbGuides->count(); ++i)
        if (TInfoGuide* g = TInfoGuideLoader::GuideOf(cbGuides, i); g && g->GetId() == data->LastGuideID) {
            at = i;
            break;
        }
    if (cbGuides->count() > 0 && at != cbGuides->currentIndex())
        cbGuides->setCurrentIndex(at); // GuideChanged through the signal
    UpdateGuideControls();
}

TInfoGuide* TInfoGuidePanel::SelectedGuide() const
{
    return TInfoGuideLoader::GuideOf(cbGuides, cbGuides->currentIndex());
}

// Rebuilds the criteria rows for the chosen guide, so values given for the former guide are lost.
// An open value editor is cancelled first, since its row number belongs to the old rows.
void TInfoGuidePanel::GuideChanged()
{
    CancelValue();
    grdCriteria->blockSignals(true);
    grdCriteria->setRowCount(0);
    TInfoGuide* guide = SelectedGuide();
    if (guide) {
        grdCriteria->setRowCount(guide->Keys.Count());
        for (int i = 0; i < guide->Keys.Count(); ++i) {
            auto* key = new QTableWidgetItem(guide->Keys.Key(i)->GuiName());
            key->setFlags(key->flags() & ~Qt::ItemIsEditable);
            grdCriteria->setItem(i, 0, key);
            // Every value cell gets an item, even if empty: BeginValueEdit refuses a row without
            // one, and SearchGuide writes to it directly.
            grdCriteria->setItem(i, 1, new QTableWidgetItem());
        }
    }
    grdCriteria->blockSignals(false);
    // No scroll bars: the grid is as high as its rows.
    const int rowHeight = FValue->sizeHint().height();
    grdCriteria->verticalHeader()->setDefaultSectionSize(rowHeight);
    // With a header of 24 pixels, three rows of 22 and a frame of 1 this gives 24 + 66 + 2 = 92.
    grdCriteria->setFixedHeight(grdCriteria->horizontalHeader()->sizeHint().height() +
                                grdCriteria->rowCount() * rowHeight + 2 * grdCriteria->frameWidth());
    StoreLastGuide();
    UpdateGuideControls();
    UpdateSearchEnabled();
    // The criteria box is now taller or shorter with the number of keys, so the headlines and the
    // topic have to move.
    ApplySplit();
}

void TInfoGuidePanel::StoreLastGuide()
{
    if (TSessionData* data = Data(); data && SelectedGuide())
        data->LastGuideID = SelectedGuide()->GetId();
}

// The list is written in its order, newest first, in the comma form that SetSessionData reads
// back.
void TInfoGuidePanel::StoreFreeTexts()
{
    TSessionData* data = Data();
    if (!data)
        return;
    TStringList texts;
    for (int i = 0; i < cbFreeText->count(); ++i)
        texts.Add(cbFreeText->itemText(i));
    data->FreeTexts = texts.CommaText();
}

void TInfoGuidePanel::RememberFreeText()
{
    // Free-text history: a non-blank text moves to the top.
    const QString text = cbFreeText->currentText();
    if (text.trimmed().isEmpty())
        return;
    // Removing the current entry changes the edit text for a moment, which is why the text was
    // copied first and the signals are held back. With the history a, b, c a search for b leaves
    // b, a, c.
    cbFreeText->blockSignals(true);
    // The default match is exact and case-sensitive, so "Tax" and "tax" are kept as two entries.
    const int at = cbFreeText->findText(text);
    if (at >= 0)
        cbFreeText->removeItem(at);
    cbFreeText->insertItem(0, text);
    cbFreeText->setCurrentIndex(0);
    cbFreeText->blockSignals(false);
    StoreFreeTexts();
}

// The search button is left out here because it depends on the criteria as well;
// UpdateSearchEnabled decides it.
void TInfoGuidePanel::UpdateGuideControls()
{
    const bool guide = SelectedGuide() != nullptr;
    for (QWidget* w : {static_cast<QWidget*>(btnClear), static_cast<QWidget*>(lblFreeText),
                       static_cast<QWidget*>(cbFreeText), static_cast<QWidget*>(gbHitList),
                       static_cast<QWidget*>(grdCriteria)})
        w->setEnabled(guide);
}

// Search needs a guide and at least one criterion that is not blank. This must run after each
// change of a cell, of the value editor or of the free text, so code that blocks signals has to
// call it itself.
void TInfoGuidePanel::UpdateSearchEnabled()
{
    bool any = !cbFreeText->currentText().trimmed().isEmpty();
    // While the value editor is open its cell still has the old text, so that row is judged by the
    // editor. The -1 matches no row.
    const int editedRow = FValue->isVisible() ? FValue->property("row").toInt() : -1;
    for (int r = 0; r < grdCriteria->rowCount() && !any; ++r) {
        const QString text = r == editedRow ? FValue->currentText()
                             : grdCriteria->item(r, 1) ? grdCriteria->item(r, 1)->text()
                                                       : QString();
        any = !text.trimmed().isEmpty();
    }
    any = any && SelectedGuide();
    btnSearch->setEnabled(any);
    btnSearch->setDefault(any && FCanHaveDefaultBtn);
}

// ---- layout --------------------------------------------------------------------------------

void TInfoGuidePanel::SyncGuiMode(TPanelGuiMode Mode)
{
    TBasePanel::SyncGuiMode(Mode);
    // The mode can be set before OnCreate has made the buttons; OnCreate applies it again at its
    // end.
    if (!pnlButtons)
        return;
    pnlButtons->setVisible(Mode == gmMaximized);
    ApplySplit();
}

// These two areas are placed by hand, not by a layout. Whatever changes the body's size, the mode,
// the number of keys or the folding has to call this.
void TInfoGuidePanel::ApplySplit()
{
    if (!pnlBody)
        return;
    const int w = pnlBody->width();
    const int h = pnlBody->height();
    if (GuiMode() == gmMaximized) {
        // Criteria and headlines in the left half, the topic in the right.
        pnlSearch->setGeometry(0, 0, w / 2, h);
        // The topic takes the odd pixel: a width of 401 is split into 200 and 201.
        gbText->setGeometry(w / 2, 0, w - w / 2, h);
    } else {
        // The criteria box, then half of the rest for the headlines; the topic below.
        const int box = qMin(h, FCriteriaShown ? gbSearch->sizeHint().height() : gbSearch->minimumHeight());
        // With a body 500 high and a criteria box of 180, the search area gets 180 + 320 / 2 = 340
        // and the topic the remaining 160. The box is limited to the body's height, so the rest
        // does not become negative.
        const int top = box + (h - box) / 2;
        pnlSearch->setGeometry(0, 0, w, top);
        gbText->setGeometry(0, top, w, h - top);
    }
}

void TInfoGuidePanel::SetCriteriaShown(bool Shown)
{
    if (Shown == FCriteriaShown)
        return;
    FCriteriaShown = Shown;
    // The value has to be committed before the controls are hidden, because CommitValue does
    // nothing once the combo is no longer visible.
    if (!Shown)
        CommitValue();
    // Every control of the box but the triangle (and the value list, hidden anyway).
    for (QWidget* w : gbSearch->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != imTriangle && w != FValue)
            w->setVisible(Shown);
    imTriangle->setArrowType(Shown ? Qt::DownArrow : Qt::RightArrow);
    imTriangle->setToolTip((Shown ? QStringLiteral("Hide") : QStringLiteral("Show")) + QLatin1Char(' ') +
                           QStringLiteral("search criteria"));
    if (Shown) {
        // Folding sets a fixed height, which is a minimum and a maximum in one, so both have to be
        // released for the box to grow again.
        gbSearch->setMinimumHeight(0);
        gbSearch->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Just the caption line remains: with the triangle at 0 and 14 high this is 20 pixels.
        // ApplySplit reads the same figure back as the folded box's minimum height.
        gbSearch->setFixedHeight(imTriangle->y() + imTriangle->height() + 6);
    }
    ApplySplit();
}

// The key column gets half the width; the value column is the last section and stretches over the
// rest. An open editor has to follow its cell.
void TInfoGuidePanel::LayoutColumns()
{
    const int half = grdCriteria->viewport()->width() / 2;
    grdCriteria->setColumnWidth(0, half);
    PlaceValueEditor();
}

// ---- value editing -------------------------------------------------------------------------

bool TInfoGuidePanel::BeginValueEdit(int Row)
{
    // Reads two inputs left by eventFilter: FKeyBuf, the text to start from, and FForceDropDown,
    // whether to open the list at once. On false nothing has been changed, and the caller has to
    // reset both and let the event go on to the grid.
    TInfoGuide* guide = SelectedGuide();
    QTableWidgetItem* cell = grdCriteria->item(Row, 1);
    if (!guide || !cell || Row >= guide->Keys.Count())
        return false;
    TUDataKey* key = guide->Keys.Key(Row);
    if (key->Values().Count() == 0)
        return false; // the grid's own editor
    // Kept for Escape, which puts this text back.
    FUndoText = cell->text();
    const QString typed = FKeyBuf;
    FValue->setProperty("row", Row);
    FValue->blockSignals(true);
    FValue->clear();
    // Entry 0 is the empty one and means no value. For this reason the search for a typed
    // beginning starts at 1, and CommitValue holds a database name only for entries above 0.
    FValue->addItem(QString());
    for (int i = 0; i < key->Values().Count(); ++i)
        FValue->addItem(key->Values().Objects(i)->GuiName(), key->Values().Objects(i)->DBName());
    PlaceValueEditor();
    // The width only grows from one edit to the next, so the list does not get narrower on a key
    // with shorter values.
    FValueDropWidth = qMax(FValueDropWidth, DropWidth(FValue, window()->font()));
    FValue->view()->setMinimumWidth(FValueDropWidth);
    // A cell opened by Enter or a click passes its whole text and finds its own entry here. A
    // single typed letter normally finds none and goes on to the search by beginning.
    const int exact = typed.isEmpty() ? -1 : FValue->findText(typed, Qt::MatchExactly);
    FValue->setCurrentIndex(exact > 0 ? exact : 0);
    FValue->blockSignals(false);
    FValue->show();
    FValue->raise();
    FValue->setFocus();
    bool drop = FForceDropDown;
    // With the values Sales and Support, a typed "s" picks Sales and selects the 4 characters
    // after the first, so the next letter typed replaces "ales". A text that begins no value
    // leaves the empty entry and opens the list to choose from.
    if (FValue->currentIndex() == 0 && !typed.isEmpty()) {
        // The first value starting with the typed text, its rest selected.
        int match = -1;
        for (int i = 1; i < FValue->count() && match < 0; ++i)
            if (FValue->itemText(i).startsWith(typed, Qt::CaseInsensitive))
                match = i;
        if (match < 0) {
            drop = true;
        } else {
            FValue->setCurrentIndex(match);
            FValue->lineEdit()->setSelection(int(typed.size()), int(FValue->itemText(match).size() - typed.size()));
        }
    }
    UpdateSearchEnabled();
    if (drop)
        FValue->showPopup();
    return true;
}

void TInfoGuidePanel::PlaceValueEditor()
{
    // The property is null until the first edit, while LayoutColumns may call this much earlier.
    if (!FValue || FValue->property("row").isNull())
        return;
    QTableWidgetItem* cell = grdCriteria->item(FValue->property("row").toInt(), 1);
    if (!cell)
        return;
    const QRect r = grdCriteria->visualItemRect(cell);
    // The cell's place is given in the viewport's coordinates, but the combo is a child of the
    // criteria box, so the point has to be converted.
    const QPoint at = grdCriteria->viewport()->mapTo(gbSearch, r.topLeft());
    FValue->setGeometry(at.x(), at.y(), r.width() + 4, r.height());
    if (FValueDropWidth < FValue->width())
        FValueDropWidth = FValue->width();
}

void TInfoGuidePanel::CommitValue()
{
    // Hiding the combo and moving the focus below can send a FocusOut that leads back here. The
    // flag ends that second call, and an editor that is not visible has nothing to commit.
    if (FCommitting || !FValue->isVisible())
        return;
    FCommitting = true;
    // The match takes the whole text without regard to case: "sales" becomes the entry Sales,
    // while "Sal" matches nothing and empties the cell.
    int at = FValue->findText(FValue->currentText(), Qt::MatchFixedString);
    if (at < 0)
        at = 0;
    if (QTableWidgetItem* cell = grdCriteria->item(FValue->property("row").toInt(), 1)) {
        cell->setText(FValue->itemText(at));
        // The empty entry stores an invalid variant, which Search reads as "send the text itself".
        cell->setData(ValueRole, at > 0 ? FValue->itemData(at) : QVariant());
        cell->setData(Qt::UserRole + 1, FValue->itemText(at));
    }
    FValue->hidePopup();
    FValue->hide();
    FKeyBuf.clear();
    FForceDropDown = false;
    grdCriteria->setFocus();
    FCommitting = false;
    UpdateSearchEnabled();
}

// Closes the editor and leaves the cell as it is. The flag keeps the focus change caused by hiding
// from committing the value after all. The focus and the search button are left to the caller.
void TInfoGuidePanel::CancelValue()
{
    if (!FValue || !FValue->isVisible())
        return;
    FCommitting = true;
    FValue->hidePopup();
    FValue->hide();
    FKeyBuf.clear();
    FForceDropDown = false;
    FCommitting = false;
}

// True means the key is used up; other keys go on to the combo for normal typing.
bool TInfoGuidePanel::ValueEditorKey(int Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CommitValue();
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Delete and Backspace drop the whole value and close the editor; they do not remove
        // single characters.
        FValue->setCurrentIndex(0);
        CommitValue();
        return true;
    case Qt::Key_Escape: {
        // The cell as it was before editing.
        const int at = FValue->findText(FUndoText, Qt::MatchFixedString);
        // A text that is not among the entries, such as one SearchGuide took from the contact's
        // data, would be emptied by CommitValue. In that case the editor is only closed, since the
        // cell still holds the text.
        if (at >= 0) {
            FValue->setCurrentIndex(at);
            CommitValue();
        } else {
            CancelValue();
            grdCriteria->setFocus();
            UpdateSearchEnabled();
        }
        return true;
    }
    default:
        return false;
    }
}

// Handles the events of the panel's children. Returning true keeps an event from its widget; the
// branches that only take note of something fall through to the base class.
bool TInfoGuidePanel::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    if (Watched == pnlBody && type == QEvent::Resize) {
        ApplySplit();
    } else if (Watched == grdCriteria->viewport() && type == QEvent::Resize) {
        LayoutColumns();
    } else if (Watched == grdCriteria && type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(Event);
        FKeyBuf.clear();
        const int row = grdCriteria->currentRow();
        const bool valueCell = grdCriteria->currentColumn() == 1 && row >= 0;
        if (valueCell && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace)) {
            if (QTableWidgetItem* cell = grdCriteria->item(row, 1)) {
                // The held database name goes first, so a cell does not keep a value that its text
                // no longer shows.
                cell->setData(ValueRole, QVariant());
                cell->setText(QString());
            }
            return true;
        }
        if (valueCell && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            // Enter opens the editor on the cell's present text; with Shift the list drops down as
            // well.
            FForceDropDown = k->modifiers() & Qt::ShiftModifier;
            FKeyBuf = grdCriteria->item(row, 1) ? grdCriteria->item(row, 1)->text() : QString();
            if (BeginValueEdit(row))
                return true;
            // The key has no list of values, so both inputs are reset before the grid handles the
            // event, or the next edit would start with them.
            FForceDropDown = false;
            FKeyBuf.clear();
        } else if (valueCell && !k->text().isEmpty() && k->text().at(0).isPrint() &&
                   !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The typed letter becomes the start of the search for a value. Combinations with Ctrl
            // or Alt do not come here and keep their own meaning.
            FKeyBuf = k->text();
            if (BeginValueEdit(row))
                return true;
            FKeyBuf.clear();
        }
    } else if (Watched == grdCriteria->viewport() && type == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(Event);
        QTableWidgetItem* at = grdCriteria->itemAt(m->position().toPoint());
        QWidget* focus = QApplication::focusWidget();
        // An editor opened by the grid itself is a child of its viewport. While it has the focus,
        // a click must not open the value combo over it.
        const bool cellEditor = focus && grdCriteria->viewport()->isAncestorOf(focus);
        // The first click on a value cell makes it the current one; a click on the cell that is
        // already current opens its list.
        if (m->button() == Qt::LeftButton && at && at == grdCriteria->currentItem() && at->column() == 1 &&
            !cellEditor) {
            if (FValue->isVisible() && FValue->property("row").toInt() == at->row()) {
                FValue->showPopup();
                return true;
            }
            FKeyBuf = at->text();
            FForceDropDown = true;
            if (BeginValueEdit(at->row()))
                return true;
            FKeyBuf.clear();
            FForceDropDown = false;
        }
    } else if ((Watched == FValue || Watched == FValue->lineEdit()) && type == QEvent::KeyPress) {
        if (ValueEditorKey(static_cast<QKeyEvent*>(Event)->key()))
            return true;
    } else if ((Watched == FValue || Watched == FValue->lineEdit()) && type == QEvent::FocusOut) {
        // The value is also committed when no widget has the focus any more, unless the combo's
        // list is open.
        auto* f = static_cast<QFocusEvent*>(Event);
        QWidget* now = QApplication::focusWidget();
        // The value list's own drop-down taking the focus (a window of its own: some platforms
        // report the move as a change of active window) is no leaving.
        const bool ownList = FValue->view()->isVisible() || (now && FValue->view()->window()->isAncestorOf(now));
        if (f->reason() != Qt::PopupFocusReason && now != FValue && now != FValue->lineEdit() && !ownList)
            CommitValue();
    } else if ((Watched == cbFreeText || Watched == cbFreeText->lineEdit()) && type == QEvent::FocusOut) {
        QWidget* now = QApplication::focusWidget();
        if (static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason && now != cbFreeText &&
            now != cbFreeText->lineEdit()) {
            RememberFreeText();
        }
    } else if (Watched == cbGuides && type == QEvent::FocusOut) {
        StoreLastGuide();
    } else if (Watched == lbHeadlines->viewport() && type == QEvent::MouseButtonPress) {
        // The filter sees the press before the list does, so the mark is set by the time the row
        // changes.
        FMouseSelection = true;
    } else if (Watched == lbHeadlines->viewport() && type == QEvent::MouseButtonRelease) {
        // A press that changed nothing leaves no mark for a later key selection.
        QTimer::singleShot(0, this, [this] { FMouseSelection = false; });
    } else if (Watched == cbGuides && type == QEvent::Show) {
        cbGuides->view()->setMinimumWidth(FGuideDropWidth);
    }
    return TBasePanel::eventFilter(Watched, Event);
}

// ---- searching -------------------------------------------------------------------------------

void TInfoGuidePanel::Clear()
{
    // The editor is cancelled and not committed, or its value would be written into a cell that is
    // about to be emptied.
    CancelValue();
    grdCriteria->blockSignals(true);
    for (int r = 0; r < grdCriteria->rowCount(); ++r)
        if (QTableWidgetItem* cell = grdCriteria->item(r, 1)) {
            cell->setText(QString());
            cell->setData(ValueRole, QVariant());
        }
    grdCriteria->blockSignals(false);
    // This empties the text alone; the history in the list stays.
    cbFreeText->setEditText(QString());
    reTopic->clear();
    // Clearing the list changes its current row, which would otherwise start the delay timer.
    lbHeadlines->blockSignals(true);
    lbHeadlines->clear();
    lbHeadlines->blockSignals(false);
    // FHitList must be emptied together with the headlines, as a row number is the index into
    // both.
    FHitList.clear();
    btnCopy->setEnabled(false);
    UpdateSearchEnabled();
}

// Searches a given guide with values from a contact. The old criteria and results are cleared in
// any case; an id that is not in the list then leaves the panel empty and searches nothing.
void TInfoGuidePanel::SearchGuide(int GuideId, const QStringList& ContactData)
{
    Clear();
    int at = -1;
    for (int i = cbGuides->count() - 1; i >= 0 && at < 0; --i)
        if (TInfoGuide* g = TInfoGuideLoader::GuideOf(cbGuides, i); g && g->GetId() == GuideId)
            at = i;
    if (at < 0)
        return;
    // Setting the index it already has emits no signal, so in that case the rows are rebuilt by a
    // direct call.
    if (at != cbGuides->currentIndex())
        cbGuides->setCurrentIndex(at);
    else
        GuideChanged();
    TInfoGuide* guide = SelectedGuide();
    // Each key's value from the contact's data: a known value shown by its GUI name and held.
    grdCriteria->blockSignals(true);
    for (int i = 0; i < guide->Keys.Count(); ++i) {
        TUDataKey* key = guide->Keys.Key(i);
        // The "=" belongs to the prefix, so the key "city" takes "North" from "city=North" but
        // nothing from "cityname=North". The first line that fits is used.
        const QString prefix = key->DBName() + QLatin1Char('=');
        QString value;
        for (const QString& line : ContactData)
            if (line.startsWith(prefix)) {
                value = line.mid(prefix.size());
                break;
            }
        QTableWidgetItem* cell = grdCriteria->item(i, 1);
        TQxObject* item = nullptr;
        for (TQxObject* v : key->Values())
            if (v && v->DBName() == value && !value.isEmpty()) {
                item = v;
                break;
            }
        // A value the key does not know is shown as it came and holds no database name, so Search
        // sends it as typed text.
        cell->setText(item ? item->GuiName() : value);
        cell->setData(ValueRole, item ? QVariant(item->DBName()) : QVariant());
        cell->setData(Qt::UserRole + 1, cell->text());
    }
    grdCriteria->blockSignals(false);
    Search();
}

void TInfoGuidePanel::Search()
{
    TInfoGuide* guide = SelectedGuide();
    if (!guide)
        return;
    // An open editor has to write its value to the cell first, because the parameters are read
    // from the cells.
    CommitValue();
    // Searching leaves the free text as leaving its box does.
    RememberFreeText();
    const QString fn = QStringLiteral("FindTopics");
    reTopic->clear();
    lbHeadlines->blockSignals(true);
    lbHeadlines->clear();
    lbHeadlines->blockSignals(false);
    tmrSelectDelay->stop();
    FHitList.clear();
    btnSearch->setEnabled(false);
    btnCopy->setEnabled(false);
    // Has to be matched by the restoreOverrideCursor below, so there must be no return in between;
    // both catch blocks run on to it.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // The summary S in the caption and the hint H listing what was searched.
    QString summary = guide->GuiName() + QStringLiteral(": ");
    QString hint = QStringLiteral("Guide") + QStringLiteral(": ") + guide->GuiName();
    QStringList values;
    for (int row = 0; row < grdCriteria->rowCount(); ++row) {
        const QTableWidgetItem* cell = grdCriteria->item(row, 1);
        const QString text = cell ? cell->text() : QString();
        // An empty key still leaves its comma. The guide Taxes with the cells North and empty and
        // the free text car reads: Taxes: North,,"car". Without a free text the last comma is cut
        // off.
        summary += text.trimmed() + QLatin1Char(',');
        // A chosen value is sent by its database name and a typed one by its text, while the
        // caption and the hint show the text in both cases.
        values << (cell && cell->data(ValueRole).isValid() ? cell->data(ValueRole).toString() : text);
        if (!text.trimmed().isEmpty())
            hint += QStringLiteral("\n\r") + grdCriteria->item(row, 0)->text() + QLatin1Char('=') + text;
    }
    const QString freeText = cbFreeText->currentText().trimmed();
    if (!freeText.isEmpty()) {
        summary += QLatin1Char('"') + freeText + QLatin1Char('"');
        hint += QStringLiteral("\n\r") + QStringLiteral("Free text") + QLatin1Char('=') + QLatin1Char('"') + freeText +
                QLatin1Char('"');
    } else if (summary.endsWith(QLatin1Char(','))) {
        summary.chop(1);
    }
    gbHitList->setTitle(QStringLiteral("Result: headlines") + QStringLiteral(" (") + summary + QLatin1Char(')'));
    gbHitList->setToolTip(hint);

    QList<TNameValueArg> params{QStringLiteral("@active_user"), SessionUserName(), QStringLiteral("@guide_id"),
                                QString::number(guide->GetId()), QStringLiteral("@search_mode"), QStringLiteral("agent")};
    // All five parameters are always sent. A guide with two keys sends a single blank for the
    // third to the fifth, as an empty value does too.
    for (int row = 0; row < SearchedKeys; ++row) {
        const QString value = row < values.size() ? values[row] : QString();
        params << QStringLiteral("@udata_value_%1").arg(row + 1)
               << (value.isEmpty() ? QStringLiteral(" ") : value);
    }
    params << QStringLiteral("@free_text") << (freeText.isEmpty() ? QStringLiteral(" ") : freeText);
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsGuideRecordGetAgent;
        OpenCDS(cds, nullptr, fn, QString(), params);
        // The title and the record id are added in the same pass, so row r of the list belongs to
        // FHitList[r]; ShowTopic relies on it.
        for (; !cds.Eof(); cds.Next()) {
            lbHeadlines->blockSignals(true);
            lbHeadlines->addItem(cds.FieldByName(QStringLiteral("title")).AsString());
            lbHeadlines->blockSignals(false);
            FHitList << int(cds.FieldByName(QStringLiteral("gui_record_id")).AsInteger());
        }
        cds.Close();
    } catch (const EQxDatabaseException& e) {
        const int code = e.ErrorCode();
        // A code other than 0 and -1 without an error-log message is the search's own answer, and
        // the agent is told. Everything else is only logged.
        if (code != 0 && code != -1 && e.ErrLogMsg().isEmpty()) {
            // The search's own result codes.
            QString text;
            if (code == 2)
                text = QStringLiteral("The guide has been deleted from the system.\r\nIf this a recurrent problem "
                                      "please contact your system administrator");
            else if (code == 4)
                text = QStringLiteral("The guide has been disabled.\r\nIf this a recurrent problem please contact "
                                      "your system administrator");
            else
                text = GetSPErrorText(QStringLiteral("cdsGuideRecordGetAgent"), code);
            ShowInformation(PanelCaption, text);
            Log(TLogType::Error, Module, fn,
                QStringLiteral("Failed to get topics for guide ") + QString::number(guide->GetId()) +
                    QStringLiteral(" (") + text + QStringLiteral(", ") + QString::number(code) + QLatin1Char(')'));
        } else {
            // The link or the server failed: the exception's entry (a slot has nobody to pass it to).
            e.WriteToLog();
        }
    } catch (const Exception& e) {
        Log(TLogType::Error, Module, fn,
            e.Message() + QStringLiteral(" Failed to get topics for guide ") + QString::number(guide->GetId()));
    }
    QApplication::restoreOverrideCursor();
    UpdateSearchEnabled();
    if (lbHeadlines->count() > 0)
        lbHeadlines->setFocus();
    // One headline is shown at once.
    if (lbHeadlines->count() == 1) {
        // With the signals on, selecting the row would also start the delay timer and fetch the
        // same topic a second time.
        lbHeadlines->blockSignals(true);
        lbHeadlines->setCurrentRow(0);
        lbHeadlines->blockSignals(false);
        ShowTopic(0);
    }
}

void TInfoGuidePanel::ShowSelectedTopic()
{
    // The double click calls this while the timer is still running; stopping it keeps the topic
    // from being fetched twice.
    tmrSelectDelay->stop();
    // The list may have been cleared during the wait, and then there is no current row.
    if (SelectedGuide() && lbHeadlines->currentRow() >= 0)
        ShowTopic(lbHeadlines->currentRow());
}

void TInfoGuidePanel::ShowTopic(int Row)
{
    // A change of row reports -1 when no row is current.
    if (Row < 0 || Row >= FHitList.size())
        return;
    const QString fn = QStringLiteral("GetItemText");
    Log(TLogType::Debug, Module, fn, QStringLiteral("Calling GuideRecordGetRecordAgent"));
    QString text;
    QString title;
    TAppSrvConn* conn = AppSrvConn();
    try {
        // A missing connection, a call that returns false and an exception all end in an empty
        // text, which clears the topic and disables its box and the copy button.
        if (!conn || !conn->GuideRecordGetRecordAgent(SessionUserName(), FHitList[Row], text, title))
            text.clear();
    } catch (const Exception& e) {
        Log(TLogType::Error, Module, fn, e.Message());
        text.clear();
    }
    reTopic->setPlainText(text);
    gbText->setEnabled(!text.isEmpty());
    btnCopy->setEnabled(!text.isEmpty());
    // A topic that is only a link opens it.
    const QString link = TopicLink(text);
    if (!link.isEmpty())
        ShellOpenFile(link, false);
    else if (text.contains(QLatin1String("file:"), Qt::CaseInsensitive))
        Log(TLogType::Debug, Module, fn, QStringLiteral("A file link in a topic is not opened"));
}

void TInfoGuidePanel::CopyTopic()
{
    // With nothing selected the whole topic is copied.
    const QString selected = reTopic->textCursor().selectedText();
    QApplication::clipboard()->setText(selected.isEmpty() ? reTopic->toPlainText() : selected);
}
