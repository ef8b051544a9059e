/*
 * Shows the text of one chat in a read-only memo. SetInteractionID empties the memo and starts a
 * single-shot timer; when it fires, tmrFetchChatTimer has the application server write the chat
 * into FStream through a buffer and then decodes the bytes into the memo. FCanClose is lowered for
 * the length of that read, and the close query answers with it, so the panel refuses to close in
 * the meantime.
 */
#include "agent/gui/interaction/InteractionViewChat.h"

#include "agent/gui/interaction/InteractionViewPictures.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/ApplicationEventsU.h"

#include <QBuffer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
const QString Module = QStringLiteral("TInteractionViewChatFrm");
}

TInteractionViewChatFrm::TInteractionViewChatFrm(TPanelManager* Owner)
    : TBasePanel(Owner), memBody(new QPlainTextEdit(this)), aniWait(new QLabel(memBody)),
      tmrFetchChat(new QTimer(this))
{
    setObjectName(QStringLiteral("InteractionViewChatFrm"));
    memBody->setObjectName(QStringLiteral("memBody"));
    aniWait->setObjectName(QStringLiteral("aniWait"));
    memBody->setReadOnly(true);
    memBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    aniWait->setPixmap(ivpictures::Busy().scaled(16, 16));
    aniWait->setFixedSize(16, 16);
    aniWait->hide();
    tmrFetchChat->setInterval(10);
    tmrFetchChat->setSingleShot(true);
    connect(tmrFetchChat, &QTimer::timeout, this,
            [this] { CallGuarded(this, [this] { tmrFetchChatTimer(); }); });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(memBody);
    // No close while a read runs.
    OnCloseQuery = [this](TBasePanel*, bool& CanClose) { CanClose = FCanClose; };
}

void TInteractionViewChatFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(QStringLiteral("Interaction data chat"));
    SetGuiModeControlVisible(false);
    SetCloseBtnVisible(true);
    memBody->clear();
    memBody->setToolTip(QString());
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
}

void TInteractionViewChatFrm::OnDestroy()
{
    TQxAgent* agent = QxAgent();
    auto* user = agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
    // A height of 0 is not written, so the stored value stays as it was.
    if (DesiredHeight() != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    FStream.clear();
    TBasePanel::OnDestroy();
}

void TInteractionViewChatFrm::SetInteractionID(int Value)
{
    try {
        if (Value == -1) {
            memBody->clear();
            memBody->repaint();
            FInteractionID = -1;
        } else if (Value != FInteractionID) {
            memBody->clear();
            memBody->repaint();
            // Restarting the timer folds quick changes into one read, because the id is taken from
            // FInteractionID when the timer fires: with 5 and then 6 inside 10 ms, just 6 is
            // fetched.
            tmrFetchChat->stop();
            FInteractionID = Value;
            tmrFetchChat->start();
        }
    } catch (const std::exception& e) {
        throw EQxException(Module, QStringLiteral("InteractionViewChatFrm.SetInteractionID"),
                           QString::fromUtf8(e.what()));
    }
}

void TInteractionViewChatFrm::OnFetchProgress(int Count, bool& Abort)
{
    (void)Abort;
    // A count of 0 takes the busy picture away before the text is decoded. Abort is left
    // untouched, so the read is not stopped from here.
    if (Count == 0)
        aniWait->hide();
}

void TInteractionViewChatFrm::tmrFetchChatTimer()
{
    tmrFetchChat->stop();
    aniWait->move((memBody->width() - aniWait->width()) / 2, (memBody->height() - aniWait->height()) / 2);
    aniWait->show();
    // Runs on each way out, the early return and a thrown exception included, so a failed read
    // cannot leave the panel impossible to close.
    struct TEnd {
        TInteractionViewChatFrm* F;
        ~TEnd()
        {
            F->aniWait->hide();
            F->FCanClose = true;
        }
    } end{this};
    try {
        FCanClose = false;
        FStream.clear();
        TAppSrvConn* conn = AppSrvConn();
        TQxAgent* agent = QxAgent();
        if (!conn || !agent || !agent->AgentUser())
            return;
        // The buffer writes straight into FStream from position 0. Without the clear above, a
        // short chat would keep the tail of a longer one read before it.
        QBuffer buffer(&FStream);
        buffer.open(QIODevice::ReadWrite);
        try {
            conn->IVChatObjectChunkGet(
                agent->AgentUser()->UserName(), FInteractionID, buffer,
                [this](TObject*, int Count, bool& Abort) { OnFetchProgress(Count, Abort); });
        } catch (const std::exception& e) {
            throw EQxDatabaseException::CreateFromException(
                e, Module, QStringLiteral("CreateFromDB"), QStringLiteral("IVChatObjectChunkGet"),
                QStringLiteral("interactionId=") + QString::number(FInteractionID), nullptr);
        }
        buffer.close();
        FCanClose = true;
        // Decoding waits for the last piece, because in a multi-byte code page one character may
        // be split between two pieces.
        memBody->setPlainText(AnsiToString(FStream));
    } catch (const EQxDatabaseException& e) {
        // Failures of the server call arrive here as database exceptions and leave under this
        // method's name with their message alone.
        throw EQxException(Module, QStringLiteral("tmrFetchChatTimer"), e.Message());
    }
}
