/*
 * Shows one SMS in a read-only box, using a server call that answers at once. SetInteractionID
 * clears the box, asks the application server for the id under the agent's user name, and passes
 * the bytes through DecodeQuotedPrintable before reading them as UTF-8. The last id set is kept in
 * FInteractionID and decides whether a later call reads again. Panel height goes through the agent
 * registry under the panel's name.
 */
#include "agent/gui/interaction/InteractionViewSMS.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/session/CurrentUserU.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TInteractionViewSMSFrm::TInteractionViewSMSFrm(TPanelManager* Owner)
    : TBasePanel(Owner), memBody(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("InteractionViewSMSFrm"));
    memBody->setObjectName(QStringLiteral("memBody"));
    memBody->setReadOnly(true);
    memBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(memBody);
}

void TInteractionViewSMSFrm::OnCreate()
{
    TBasePanel::OnCreate();
    SetCaption(QStringLiteral("Interaction data SMS"));
    SetCloseBtnVisible(true);
    SetDesiredHeight(TAgentRegistry().GetSupportFunctionDesiredHeight(Name()));
}

void TInteractionViewSMSFrm::OnDestroy()
{
    TQxAgent* agent = QxAgent();
    auto* user = agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
    // A height of 0 is not stored, and neither is one without an agent user whose setting can be
    // asked.
    if (DesiredHeight() != 0 && user && user->IsSettingOn(QStringLiteral("auto_min_supfunc")))
        TAgentRegistry().SetSupportFunctionDesiredHeight(Name(), DesiredHeight());
    TBasePanel::OnDestroy();
}

void TInteractionViewSMSFrm::SetInteractionID(int Value)
{
    if (Value == FInteractionID)
        return;
    memBody->clear();
    // Kept before the read, so an id whose read failed is not tried again until another id has
    // been set.
    FInteractionID = Value;
    try {
        TAppSrvConn* conn = AppSrvConn();
        TQxAgent* agent = QxAgent();
        // A negative id such as -1 ends here, with the box already cleared.
        if (!conn || !agent || !agent->AgentUser() || Value < 0)
            return;
        QByteArray text;
        if (conn->GetAppSrv().Call(QStringLiteral("IVSmsObjectGet"),
                                   {agent->AgentUser()->UserName(), Value, appserver::TArg::Out(text)}) == 0)
            memBody->setPlainText(QString::fromUtf8(DecodeQuotedPrintable(text)));
    } catch (...) {
        // A failed read leaves the text empty.
    }
}

QByteArray DecodeQuotedPrintable(const QByteArray& Text)
{
    QByteArray out;
    out.reserve(Text.size());
    auto hex = [](char C) -> int {
        if (C >= '0' && C <= '9')
            return C - '0';
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        if (C >= 'a' && C <= 'f')
            return C - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // A soft break adds nothing to the output; the loop's own step skips the '=' and this adds
        // the rest.
        if (i + 1 < Text.size() && Text[i + 1] == '\n') {
            i += 1;
            continue;
        }
        if (i + 2 < Text.size() && Text[i + 1] == '\r' && Text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        // For "=C3" hi is 12 and lo is 3, giving 12 * 16 + 3 = 195; near the end of the text a
        // missing digit counts as -1.
        const int hi = i + 1 < Text.size() ? hex(Text[i + 1]) : -1;
        const int lo = i + 2 < Text.size() ? hex(Text[i + 2]) : -1;
        // A broken escape keeps its '=' and the next characters are read afresh, so "=ZZ=" comes
        // out unchanged.
        if (hi < 0 || lo < 0) {
            out += c;
            continue;
        }
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}
