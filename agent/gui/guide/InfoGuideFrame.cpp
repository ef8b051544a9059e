#include "agent/gui/guide/InfoGuideFrame.h"

#include "agent/gui/sessionpanels/InfoGuideU.h"
#include "agent/model/AgentDataModule.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "platform/shell/ShellU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/SystemU.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>

namespace {
const QString Module = QStringLiteral("InfoGuideFrame");
// Rows sent to the server: the guide's first five keys.
constexpr int SearchedKeys = 5;

// The link a topic consists of (at its first character, or after a "<"): http, https or mailto
// only; a path or a file: link stays shown text.
QString TopicLink(const QString& Text)
{
    static const QRegularExpression link(QStringLiteral("^<?((?:https?://|mailto:)[^\\s<>\"]+)>?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = link.match(Text.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

TInfoGuidePanel::TInfoGuidePanel(TPanelManager* Owner) : TBasePanel(Owner) {}

void TInfoGuidePanel::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(QStringLiteral("Information Guide"));
    auto* layout = new QGridLayout(this);
    cbGuides = new QComboBox(this);
    cbGuides->setObjectName(QStringLiteral("cbGuides"));
    cbGuides->setAccessibleName(QStringLiteral("Guide"));
    grdCriteria = new QTableWidget(0, 2, this);
    grdCriteria->setObjectName(QStringLiteral("grdCriteria"));
    grdCriteria->setAccessibleName(QStringLiteral("Search criteria"));
    grdCriteria->setHorizontalHeaderLabels({QStringLiteral("Search key"), QStringLiteral("Search value")});
    grdCriteria->horizontalHeader()->setStretchLastSection(true);
    grdCriteria->verticalHeader()->hide();
    cbFreeText = new QComboBox(this);
    cbFreeText->setObjectName(QStringLiteral("cbFreeText"));
    cbFreeText->setEditable(true);
    cbFreeText->setAccessibleName(QStringLiteral("Free text"));
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lbHeadlines = new QListWidget(this);
    lbHeadlines->setObjectName(QStringLiteral("lbHeadlines"));
    lbHeadlines->setAccessibleName(QStringLiteral("Headlines"));
    reTopic = new QTextEdit(this);
    reTopic->setObjectName(QStringLiteral("reTopic"));
    reTopic->setReadOnly(true);
    reTopic->setAccessibleName(QStringLiteral("Topic"));
    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    layout->addWidget(cbGuides, 0, 0, 1, 2);
    layout->addWidget(grdCriteria, 1, 0, 1, 2);
    layout->addWidget(cbFreeText, 2, 0);
    layout->addWidget(btnSearch, 2, 1);
    layout->addWidget(lblResult, 3, 0, 1, 2);
    layout->addWidget(lbHeadlines, 4, 0, 1, 2);
    layout->addWidget(reTopic, 5, 0, 1, 2);
    layout->addWidget(btnCopy, 6, 1);
    SetCloseBtnVisible(true);

    bool any = false;
    try {
        any = TInfoGuideLoader::LoadFromDB(cbGuides);
    } catch (const Exception& e) {
        Log(TLogType::Error, Module, QStringLiteral("OnCreate"), e.Message());
    }
    if (!any) {
        setEnabled(false);
        lblResult->setText(QStringLiteral("No guide is available at the moment."));
    } else {
        cbGuides->setCurrentIndex(0);
        GuideChanged();
    }
    connect(cbGuides, &QComboBox::currentIndexChanged, this, &TInfoGuidePanel::GuideChanged);
    connect(btnSearch, &QPushButton::clicked, this, &TInfoGuidePanel::Search);
    connect(lbHeadlines, &QListWidget::currentRowChanged, this, &TInfoGuidePanel::ShowTopic);
    connect(lbHeadlines, &QListWidget::itemDoubleClicked, this, [this] { CopyTopic(); });
    connect(btnCopy, &QPushButton::clicked, this, &TInfoGuidePanel::CopyTopic);
}

TInfoGuide* TInfoGuidePanel::SelectedGuide() const
{
    return TInfoGuideLoader::GuideOf(cbGuides, cbGuides->currentIndex());
}

void TInfoGuidePanel::GuideChanged()
{
    grdCriteria->setRowCount(0);
    TInfoGuide* guide = SelectedGuide();
    if (!guide)
        return;
    grdCriteria->setRowCount(guide->Keys.Count());
    for (int i = 0; i < guide->Keys.Count(); ++i) {
        auto* key = new QTableWidgetItem(guide->Keys.Key(i)->GuiName());
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        grdCriteria->setItem(i, 0, key);
        grdCriteria->setItem(i, 1, new QTableWidgetItem());
    }
    lbHeadlines->clear();
    reTopic->clear();
}

void TInfoGuidePanel::SearchGuide(int GuideId, const QStringList& ContactData)
{
    for (int i = 0; i < cbGuides->count(); ++i)
        if (TInfoGuide* g = TInfoGuideLoader::GuideOf(cbGuides, i); g && g->GetId() == GuideId) {
            cbGuides->setCurrentIndex(i);
            break;
        }
    TInfoGuide* guide = SelectedGuide();
    if (!guide || guide->GetId() != GuideId)
        return;
    // Each key's value from the contact's data, in its GUI form.
    for (int i = 0; i < guide->Keys.Count(); ++i) {
        TUDataKey* key = guide->Keys.Key(i);
        const QString prefix = key->DBName() + QLatin1Char('=');
        QString value;
        for (const QString& line : ContactData)
            if (line.startsWith(prefix)) {
                value = key->Values().GetGUINameFromDBName(line.mid(prefix.size()));
                break;
            }
        grdCriteria->item(i, 1)->setText(value);
    }
    Search();
}

void TInfoGuidePanel::Search()
{
    TInfoGuide* guide = SelectedGuide();
    if (!guide)
        return;
    const QString fn = QStringLiteral("Search");
    const QString freeText = cbFreeText->currentText().trimmed();
    // Free-text history: the last search on top.
    if (!freeText.isEmpty()) {
        const int at = cbFreeText->findText(freeText);
        if (at >= 0)
            cbFreeText->removeItem(at);
        cbFreeText->insertItem(0, freeText);
        cbFreeText->setCurrentIndex(0);
    }
    QList<TNameValueArg> params{QStringLiteral("@active_user"), SessionUserName(), QStringLiteral("@guide_id"),
                                QString::number(guide->GetId()), QStringLiteral("@search_mode"), QStringLiteral("agent")};
    for (int row = 0; row < SearchedKeys; ++row) {
        QString value = row < grdCriteria->rowCount() && grdCriteria->item(row, 1)
                            ? grdCriteria->item(row, 1)->text().trimmed()
                            : QString();
        if (!value.isEmpty() && row < guide->Keys.Count())
            value = guide->Keys.Key(row)->Values().GetDBNameFromGUIName(value);
        params << QStringLiteral("@udata_value_%1").arg(row + 1) << (value.isEmpty() ? QStringLiteral(" ") : value);
    }
    params << QStringLiteral("@free_text") << freeText;
    lbHeadlines->blockSignals(true);
    lbHeadlines->clear();
    lbHeadlines->blockSignals(false);
    reTopic->clear();
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsGuideRecordGetAgent;
        OpenCDS(cds, nullptr, fn, QString(), params);
        for (; !cds.Eof(); cds.Next()) {
            auto* item = new QListWidgetItem(cds.FieldByName(QStringLiteral("title")).AsString());
            item->setData(Qt::UserRole, int(cds.FieldByName(QStringLiteral("gui_record_id")).AsInteger()));
            lbHeadlines->blockSignals(true);
            lbHeadlines->addItem(item);
            lbHeadlines->blockSignals(false);
        }
        cds.Close();
    } catch (const Exception& e) {
        Log(TLogType::Error, Module, fn,
            e.Message() + QStringLiteral(" Failed to get topics for guide ") + QString::number(guide->GetId()));
    }
    lblResult->setText(QStringLiteral("Result: headlines (%1)").arg(lbHeadlines->count()));
    btnSearch->setEnabled(true);
    btnSearch->setDefault(true);
    lbHeadlines->setFocus();
    // One headline is shown at once.
    if (lbHeadlines->count() == 1)
        lbHeadlines->setCurrentRow(0);
}

void TInfoGuidePanel::ShowTopic(int Row)
{
    QListWidgetItem* item = lbHeadlines->item(Row);
    if (!item)
        return;
    const QString fn = QStringLiteral("ShowTopic");
    Log(TLogType::Debug, Module, fn, QStringLiteral("Calling GuideRecordGetRecordAgent"));
    QString text;
    QString title;
    TAppSrvConn* conn = AppSrvConn();
    if (!conn || !conn->GuideRecordGetRecordAgent(SessionUserName(), item->data(Qt::UserRole).toInt(), text, title))
        return;
    reTopic->setPlainText(text);
    // A topic that is only a link opens it.
    const QString link = TopicLink(text);
    if (!link.isEmpty())
        ShellOpenFile(link, false);
    else if (text.contains(QLatin1String("file:"), Qt::CaseInsensitive))
        Log(TLogType::Debug, Module, fn, QStringLiteral("A file link in a topic is not opened"));
}

void TInfoGuidePanel::CopyTopic()
{
    const QString selected = reTopic->textCursor().selectedText();
    QApplication::clipboard()->setText(selected.isEmpty() ? reTopic->toPlainText() : selected);
}
