/*
 * Lists the stored contact data of one interaction in locked editors and can send them out again
 * as a manual screen pop. SetInteractionID reads the pairs of key and value into
 * FInteractionDataList, which owns the items, and RebuildEditors makes one editor for each item.
 * The editors are bound to those items, so they have to be unbound before the items are freed. The
 * area must be set before the id, because the items take its pointer while they are read.
 */
#include "agent/gui/interaction/InteractionViewData.h"

#include "agent/gui/interaction/InteractionViewCoreU.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/model/AgentDataModule.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/AreaU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DBToolsU.h"
#include "gui/dialogs/InformationForm.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"

#include "platform/appserver/ClientDataSet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{
const QString PanelName = QStringLiteral("InteractionViewData");
}

TInteractionViewDataFrm::TInteractionViewDataFrm(TPanelManager* Owner)
    : TBasePanel(Owner), PanelButtons(new QWidget(this)), btnVistrel(new QPushButton(PanelButtons)),
      ScrollBox(new QScrollArea(this)), ActionVistrel(new QAction(QStringLiteral("Screen Pop"), this)),
      FInteractionDataList(std::make_unique<TQxObjectList>()), FContent(new QWidget)
{
    setObjectName(QStringLiteral("InteractionViewDataFrm"));
    // The items in the server's order, owned.
    FInteractionDataList->SetSorted(false);
    FInteractionDataList->SetOwnsObjects(true);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    btnVistrel->setObjectName(QStringLiteral("btnVistrel"));
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ActionVistrel->setObjectName(QStringLiteral("ActionVistrel"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setWidget(FContent);
    // RebuildEditors sizes the content by hand, so the scroll area must not resize it.
    ScrollBox->setWidgetResizable(false);
    PanelButtons->setFixedHeight(39);
    btnVistrel->setText(ActionVistrel->text());
    btnVistrel->setFixedSize(100, 25);
    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    buttons->addWidget(btnVistrel);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(ScrollBox, 1);
    l->addWidget(PanelButtons);
    ActionVistrel->setEnabled(false);
    btnVistrel->setEnabled(false);
    // The button follows the action's enabled state and its click goes through the action, so
    // enabling or disabling the action is enough.
    connect(ActionVistrel, &QAction::changed, btnVistrel, [this] { btnVistrel->setEnabled(ActionVistrel->isEnabled()); });
    connect(btnVistrel, &QPushButton::clicked, ActionVistrel, &QAction::trigger);
    connect(ActionVistrel, &QAction::triggered, this, [this] { btnVistrelClick(); });
}

// The editors are child widgets and are destroyed after this body, when the items are already
// gone; unbinding them first keeps them from reaching freed items.
TInteractionViewDataFrm::~TInteractionViewDataFrm()
{
    for (TBaseControlFrm* e : FEditors)
        e->Unbind();
    FInteractionDataList->FreeObjects();
}

void TInteractionViewDataFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(QStringLiteral("Interaction data"));
    SetCloseBtnVisible(true);
    if (IContactDataAgent* agent = ContactDataAgent())
        SetDesiredHeight(agent->GetSupportFunctionDesiredHeight(PanelName));
}

void TInteractionViewDataFrm::OnDestroy()
{
    if (IContactDataAgent* agent = ContactDataAgent();
        agent && DesiredHeight() != 0 &&
        agent->Setting(QStringLiteral("auto_min_supfunc")) == QLatin1String("on"))
        agent->SetSupportFunctionDesiredHeight(PanelName, DesiredHeight());
    TBasePanel::OnDestroy();
}

void TInteractionViewDataFrm::SetInteractionID(int Value)
{
    // The same id set again reads the data anew, unlike in the chat panel, which ignores it.
    FInteractionID = Value;
    // The old editors stay in FEditors, unbound, until RebuildEditors deletes them.
    for (TBaseControlFrm* e : FEditors)
        e->Unbind();
    FInteractionDataList->FreeObjects();
    TAppSrvConn* conn = AppSrvConn();
    TQxAgent* agent = QxAgent();
    // Without a connection or a user the list stays empty; the rebuild below then leaves an empty
    // panel, and the screen pop is disabled.
    if (conn && agent && agent->AgentUser()) {
        appserver::TClientDataSet& cds = conn->DM().cdsIVInteractionUdataGet;
        cds.Close();
        OpenCDS(cds, nullptr, QStringLiteral("CreateFromDB"), QString(),
                {QStringLiteral("@agent_name"), agent->AgentUser()->UserName(), QStringLiteral("@interaction_id"), Value});
        if (cds.Active()) {
            for (cds.First(); !cds.Eof(); cds.Next())
                FInteractionDataList->Add(new TQxContactData(cds.FieldByName(QStringLiteral("udata_value")).AsString(),
                                                             cds.FieldByName(QStringLiteral("udata_key")).AsString(), false,
                                                             cds.FieldByName(QStringLiteral("gui_description")).AsString(),
                                                             FInteractionOrgArea.get()));
            cds.Close();
        }
    }
    ActionVistrel->setEnabled(FInteractionDataList->Count() > 0);
    RebuildEditors();
}

void TInteractionViewDataFrm::RebuildEditors()
{
    // Redrawing is held until the new editors are in place, so the deleting and adding in between
    // does not show.
    SuspendRedraw(ScrollBox);
    qDeleteAll(FEditors);
    FEditors.clear();
    const int client = ScrollBox->viewport()->width();
    int y = 6;
    for (int i = 0; i < FInteractionDataList->Count(); ++i) {
        // The cast holds because SetInteractionID puts nothing but TQxContactData into this list.
        // Another kind of item added there would break it.
        auto* item = static_cast<TQxContactData*>(FInteractionDataList->Objects(i));
        const QString value = item->Value();
        const ivcore::TEditorChoice choice = ivcore::EditorChoice(
            TextWidthInFont(value, font()), TextWidthInFont(item->GuiName(), font()), client, int(value.size()));
        TBaseControlFrm* editor = nullptr;
        if (!choice.Memo) {
            editor = new TEditFrm(FContent);
            editor->setObjectName(QStringLiteral("editFrm%1").arg(i));
        } else {
            auto* memo = new TMemoFrm(FContent);
            memo->setObjectName(QStringLiteral("memoFrm%1").arg(i));
            // The height must be set before setGeometry below, which passes the editor's current
            // height on. The next editor's top is counted from the same height.
            memo->setFixedHeight(choice.Height);
            memo->setMinimumHeight(choice.Height);
            editor = memo;
        }
        editor->setGeometry(0, y, client - 20, editor->height());
        editor->SetEntryPrinciple(epLocked);
        editor->SetContactDataItem(item);
        editor->SetContactData();
        editor->SetEnabled(false);
        editor->MarkMissingData(false);
        editor->show();
        FEditors.append(editor);
        y += editor->height();
    }
    // After the loop y is the bottom of the last editor, which gives the scroll area its range.
    // With no items the content is 6 high.
    FContent->resize(qMax(0, client), y);
    ResumeRedraw(ScrollBox, true);
}

void TInteractionViewDataFrm::btnVistrelClick()
{
    IContactDataAgent* agent = ContactDataAgent();
    if (!agent || !QxAgent())
        return;
    QStringList data;
    for (int i = 0; i < FInteractionDataList->Count(); ++i) {
        const TQxObject* item = FInteractionDataList->Objects(i);
        // Each item goes out as one text of name and value: the name "ivCid" with the value "123"
        // gives "ivCid=123".
        data << item->DBName() + QLatin1Char('=') + item->Value();
    }
    try {
        // An empty error text means there is nothing to report, and no message is shown.
        const QString text = TQxAgent::VistrelErrorText(agent->ManualPopData(data));
        if (!text.isEmpty())
            ShowInformation(QString(), text, 0);
    } catch (const std::exception&) {
        // A failed pop is logged and not shown. Catching it here also keeps the exception from
        // passing through Qt's signal handling, which does not support that.
        Log(TLogType::Error, QStringLiteral("TInteractionViewDataFrm"), QStringLiteral("btnVistrelClick"),
            QStringLiteral("Send Vistrel failed"));
    }
}
