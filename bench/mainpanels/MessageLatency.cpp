// Another agent's message to its entry painted in the open conversation: from the simulated
// contact-centre server writing "message" on the encrypted link of a Vazad window logged in
// against both simulators (as the program runs: the real window, agent and conversations panel,
// Bob's conversation open) to the first paint of the conversation's history after the entry went
// in. Reference: the agent core's state delivery as bench_agent measures it (a state of 20
// contacts from the same kind of server, encrypted, to the agent object's SetContactData on a fake
// window). p50/p99 over N messages of each.
//
// Measured in turns as bench_main_alert is: blocks of a tenth of the messages, the first messages
// of each unmeasured, so that both meet the machine over the same stretch of time. Each reference
// block has a fresh server and agent; the window is logged in once for the run (a second Vazad
// window in one process does not log in again here), its agent kept as the program's while the
// reference's runs.
#include "bench/mainpanels/MessageLatency.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/ConversationFrame.h"
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/session/QxUserU.h"
#include "bench/support/FakeWindowLatency.h"
#include "bench/support/StateLatency.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/appserver/demo/VazadLook.h"
#include "sim/ccserver/CcInstantMessages.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <memory>
#include <vector>

using namespace benchsupport;

namespace {

// Messages written before the measured ones of a block: the first of a fresh agent and window pay
// for what is made once.
constexpr int WarmUp = 10;

// ---- the reference: the agent core's state delivery

bool TimedState(const QString& Text)
{
    return Text.contains(QLatin1String("agentGUIState="));
}

QString StateWith20Contacts(int Serial)
{
    return QStringLiteral(R"({[event~ok~"F"]~agentGUIState=[(stateName="talk"~unLock=false)~funList=[<pauseAgent>]~contactList=[%1]]})")
        .arg(ContactListText(20, Serial));
}

std::vector<std::int64_t> StateLatencies(int N, const QByteArray& Key)
{
    TFakeWindowContactData run(Key, TimedState);
    std::vector<std::int64_t> lat;
    for (int i = 0; i < WarmUp + N; ++i) {
        run.Server.Send(StateWith20Contacts(i));
        if (!Pump([&] { return run.Got.size() > std::size_t(i); }))
            break;
        if (i >= WarmUp)
            lat.push_back(run.Got.back() - run.Sent.At(std::size_t(i)));
    }
    return lat;
}

// ---- the measured: Vazad's window with Bob's conversation open

// The numbered texts of the measured messages ("#1." is not found in "#10.").
QString Numbered(int I)
{
    return QStringLiteral("Timed message #%1.").arg(I);
}

bool TimedMessage(const QString& Text)
{
    return Text.contains(QLatin1String("Timed message #"));
}

// When the history was last painted after its last change.
class TPaintedAfterChange : public QObject {
public:
    bool Dirty = false;
    std::int64_t PaintedAt = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint && Dirty) {
            Dirty = false;
            PaintedAt = NowUs();
        }
        return false;
    }
};

// Vazad's window logged in against both simulators, Bob's conversation open; made once for the
// run (the blocks of the reference are measured between its blocks).
class TOpenConversation {
public:
    bool Start()
    {
        using namespace vazadlook;
        FCc.SetOnWriting([this](const QString& Text) {
            if (TimedMessage(Text))
                FSent.Add();
        });
        if (!StartPeers(FAppServer, FCc, FScratch)) {
            std::printf("the simulators did not start\n");
            return false;
        }
        FAppServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
        TQxUser::SetProgramParameters(
            QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
        SetQxDialogs(&FBoxes);
        FWindow = std::make_unique<TVazadWindow>();
        FWindow->Create();
        TMainFrm* frm = FWindow->Window();
        if (FWindow->Terminated() || !frm || !frm->Initialized()) {
            std::printf("Vazad did not start: %s\n", qPrintable(FBoxes.Texts().join(QLatin1Char(' '))));
            return false;
        }
        frm->resize(900, 760);
        frm->show();
        frm->activateWindow();
        WaitFor([frm] { return frm->Agent()->GetFuncIsActive(afSetWorkLevel); });
        // Bob's first message registers the panel; the agent opens it and his conversation.
        FCc.Send(ccsim::InstantMessageText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg"),
                                           QStringLiteral("Are you there?"), false));
        auto panel = [frm] {
            return dynamic_cast<TConversationFrm*>(
                frm->PanelManager()->GetPanel(QStringLiteral("Conversations"), false));
        };
        if (!WaitFor([&] { return panel() && panel()->ListCount() == 1; })) {
            std::printf("no conversation listed\n");
            return false;
        }
        if (TFrmAction* show = frm->Action(QStringLiteral("actConversations")))
            show->trigger();
        FConv = panel();
        FConv->OpenRow(FConv->FirstDataRow());
        if (!WaitFor([this] { return FConv->OpenConversation() && FConv->reConversationLog->isVisible(); })) {
            std::printf("the conversation did not open\n");
            return false;
        }
        FConv->reConversationLog->viewport()->installEventFilter(&FPainted);
        QObject::connect(FConv->reConversationLog->document(), &QTextDocument::contentsChanged, &FPainted,
                         [this] { FPainted.Dirty = true; });
        Settle(200);
        return true;
    }
    ~TOpenConversation()
    {
        if (FConv)
            FConv->reConversationLog->viewport()->removeEventFilter(&FPainted);
        FWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetQxDialogs(nullptr);
        TQxUser::SetProgramParameters(std::nullopt);
    }

    // N messages after the block's unmeasured ones, each painted before the next is written.
    std::vector<std::int64_t> Latencies(int N)
    {
        std::vector<std::int64_t> lat;
        QTextDocument* doc = FConv->reConversationLog->document();
        for (int i = 0; i < WarmUp + N; ++i) {
            const QString text = Numbered(FSerial);
            FCc.Send(ccsim::InstantMessageText(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Berg"),
                                               text, false));
            const bool rendered = Pump([&] {
                return !FPainted.Dirty
                    && !doc->find(text, doc->characterCount() - 1, QTextDocument::FindBackward).isNull();
            });
            if (!rendered) {
                std::printf("message %d not painted\n", FSerial);
                break;
            }
            if (i >= WarmUp)
                lat.push_back(FPainted.PaintedAt - FSent.At(std::size_t(FSerial)));
            ++FSerial;
        }
        return lat;
    }

private:
    QTemporaryDir FScratch;
    simappserver::TSimAppServer FAppServer;
    ccsim::TCcServer FCc;
    TSendTimes FSent;
    TQxScriptedDialogs FBoxes;
    std::unique_ptr<TVazadWindow> FWindow;
    TConversationFrm* FConv = nullptr;
    TPaintedAfterChange FPainted;
    int FSerial = 0;
};

} // namespace

int RunMessageLatency(int N)
{
    TQxMasterLogger master{QStringLiteral("Vazad")};
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(runtime.filePath(QStringLiteral("HKLM.reg"))));
    qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(runtime.filePath(QStringLiteral("HKCU.reg"))));
    TOpenConversation conversation;
    if (!conversation.Start())
        return 1;
    QByteArray key;
    GenerateSessionKey(key);
    constexpr int Blocks = 10;
    std::vector<std::int64_t> refLat, winLat;
    for (int b = 0; b < Blocks; ++b) {
        const int count = N / Blocks + (b < N % Blocks ? 1 : 0);
        const std::vector<std::int64_t> r = StateLatencies(count, key);
        const std::vector<std::int64_t> w = conversation.Latencies(count);
        if (r.size() != std::size_t(count) || w.size() != std::size_t(count)) {
            std::printf("block %d: %zu states and %zu messages of %d came through\n", b, r.size(), w.size(), count);
            return 1;
        }
        refLat.insert(refLat.end(), r.begin(), r.end());
        winLat.insert(winLat.end(), w.begin(), w.end());
    }
    const TStats ref = Stats(refLat);
    const TStats win = Stats(winLat);
    std::printf("message to its entry painted in the open conversation, encrypted, %zu messages in %d blocks of each, "
                "in turns:\n",
                winLat.size(), Blocks);
    std::printf("  agent core, state of 20 contacts to SetContactData: p50 %8.0f us  p99 %8.0f us\n", ref.P50, ref.P99);
    std::printf("  Vazad window, message painted in the conversation:  p50 %8.0f us  p99 %8.0f us  "
                "(p99 ratio %.2f, target <= 1.5)\n",
                win.P50, win.P99, ref.P99 > 0 ? win.P99 / ref.P99 : 0.0);
    return 0;
}
