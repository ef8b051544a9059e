// Opening a conversation of 2,000 entries in the conversations panel until its history is painted,
// against the same texts inserted with the same formats by QTextCursor into a plain QTextEdit and
// painted; offscreen. The entries alternate between the agent and Bob, a minute passing every third
// entry, so that headers come and go as in a real exchange. Target: median at most 1.5 times.
// Then another agent's message to its entry painted in the open conversation (MessageLatency.cpp).
//
// Usage: bench_mainpanels [benchmark flags] [--messages=N] (1000 unless given; 0 leaves it out).
#include "bench/mainpanels/MessageLatency.h"
#include "agent/gui/maincores/FeedbackCacheU.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/mainpanels/ConversationFrame.h"
#include "agent/gui/mainpanels/MainPanelHostU.h"
#include "agent/model/ConversationU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/SysUtilsU.h"

#include <QApplication>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int Entries = 2000;

// What the panel asks of the window: the agent user and its conversations, nothing else.
class TBenchHost : public IMainPanelHost {
public:
    TAgentUser User;
    TCachedFeedbacks Cache;
    TQxAgent* Agent() const override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TCachedFeedbacks& FeedbackCache() override { return Cache; }
    QString UserName() const override { return QStringLiteral("agent1"); }
    std::vector<std::pair<QString, QString>> RescheduleDomains() const override { return {}; }
    bool DateTimeGetNow(QDateTime&) const override { return false; }
    void ShowInformation(const QString&) override {}
    void OpenAnnouncedDomain() override {}
    void ActivateEmailContact(int) override {}
    // The interface wants a mutable user from a const method. The cast is well defined because
    // both benchmarks create their host as a non-const object.
    TAgentUser* AgentUser() const override { return const_cast<TAgentUser*>(&User); }
    bool MainMinimized() const override { return false; }
    bool ApplicationActive() const override { return true; }
    void ShowBalloonNewEntry(const QString&, const QString&) override {}
    void ScheduleNewContact(QObject*) override {}
};

// Counted in days and shared by all calls of Fill, which move it on and never set it back: each
// call adds 667 minutes for its 2,000 entries.
TDateTime Clock = 46000.0;

void Fill(TBenchHost& Host)
{
    // The list gets a function that reads Clock at the time of the call, so stepping Clock is
    // enough to change the time it sees.
    Host.User.FIMConversations =
        std::make_unique<TConversationsList>(QStringLiteral("agent1"), [] { return Clock; });
    // The clock moves before the entry is added: entries 0 to 2 share one minute and entry 3 opens
    // the next. Even numbers come from Bob and odd ones from the agent, all under the partner
    // "bob", the name by which the reference finds the conversation again.
    for (int i = 0; i < Entries; ++i) {
        if (i % 3 == 0)
            Clock += 1.0 / 1440.0;
        const bool own = i % 2 == 1;
        Host.User.FIMConversations->AddConversationEntry(
            own ? QStringLiteral("agent1") : QStringLiteral("bob"), QStringLiteral("bob"), QStringLiteral("Bob Berg"),
            QStringLiteral("agent"),
            QStringLiteral("Message number %1 about the delivery that was promised for next week").arg(i), false, false);
    }
}

void Settle() { QApplication::processEvents(); }

// Mixes the two colours almost evenly. The weights 128 and 127 add up to 255, so a channel cannot
// leave its range, and the division rounds down: white over a red of 90 gives (32640 + 11430) /
// 255 = 172.
QColor Blend(const QColor& A, const QColor& B)
{
    const auto mix = [](int X, int Y) { return (128 * X + 127 * Y) / 255; };
    return QColor(mix(A.red(), B.red()), mix(A.green(), B.green()), mix(A.blue(), B.blue()));
}

void BM_Open_ConversationsPanel(benchmark::State& State)
{
    RegisterMainPanels();
    TBenchHost host;
    Fill(host);
    // The inner block destroys the window while the host is still registered; only then is the
    // host's pointer withdrawn, before the host itself goes out of scope.
    SetMainPanelHost(&host);
    {
        QWidget window;
        auto* mgr = new TPanelManager(&window);
        window.resize(420, 760);
        mgr->resize(420, 760);
        mgr->Initialize(1);
        window.show();
        auto* panel = dynamic_cast<TConversationFrm*>(mgr->RegisterPanel(
            MainPanelFactory(TMainPanelKind::mpkConversations), QStringLiteral("Conversations"), nullptr, ppRRBal, true));
        Settle();
        // Each round first goes back to the list with the timer paused, so that only opening the
        // row and painting the history count.
        for (auto _ : State) {
            State.PauseTiming();
            panel->btnConversationsListClick();
            Settle();
            State.ResumeTiming();
            panel->OpenRow(panel->FirstDataRow());
            panel->reConversationLog->viewport()->repaint();
        }
        // Checked once after the timed loop, so it costs no measured time; a history with fewer
        // blocks than entries turns the run into an error instead of a good figure.
        if (panel->reConversationLog->document()->blockCount() < Entries)
            State.SkipWithError("the history is not all there");
    }
    SetMainPanelHost(nullptr);
}
// Five repetitions are run and only their aggregates reported, among them the median that the
// target refers to.
BENCHMARK(BM_Open_ConversationsPanel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Open_QTextEditWithCursor(benchmark::State& State)
{
    TBenchHost host;
    Fill(host);
    TConversation* c = host.User.FIMConversations->Find(QStringLiteral("bob"));
    QWidget window;
    window.resize(420, 760);
    auto* edit = new QTextEdit(&window);
    edit->resize(410, 600);
    edit->setReadOnly(true);
    window.show();
    Settle();
    const QColor own(90, 0, 138);
    for (auto _ : State) {
        // Emptying the document belongs to the timed round, since each round builds the whole text
        // again.
        edit->clear();
        const QColor base = edit->palette().color(QPalette::Base);
        const QColor text = edit->palette().color(QPalette::WindowText);
        QTextCursor cursor(edit->document());
        for (int i = 0; i < c->Count(); ++i) {
            const TConversationEntry& e = *c->Entry(i);
            const bool self = e.Source() == esSelf;
            cursor.movePosition(QTextCursor::End);
            if (c->IncludeSenderAndTimeInEntryDisplay(&e)) {
                // The previous entry ended with a line break, so the cursor stands in an empty
                // block. This break in 3 point turns that block into a narrow gap; the first entry
                // needs none.
                if (!edit->document()->isEmpty()) {
                    QTextCharFormat small;
                    small.setFontPointSize(3);
                    cursor.insertText(QStringLiteral("\n"), small);
                }
                // A new block inherits the format of the one before it. Setting a fresh format
                // drops the body's indent here, and the body's own format below drops the tab stop
                // again.
                QTextBlockFormat block;
                block.setTabPositions({QTextOption::Tab(150, QTextOption::LeftTab)});
                cursor.setBlockFormat(block);
                QTextCharFormat header;
                header.setFontWeight(QFont::Bold);
                header.setForeground(Blend(base, self ? own : text));
                cursor.insertText((self ? QStringLiteral("Ada Agent") : QStringLiteral("Bob Berg")) + QLatin1Char('\t'),
                                  header);
                // Copied from the header, so the time stays bold and in the same blended colour;
                // only its size differs.
                QTextCharFormat time = header;
                time.setFontPointSize(7);
                cursor.insertText(e.TimeStampAsString(Clock) + QLatin1Char('\n'), time);
            }
            QTextBlockFormat body;
            body.setTextIndent(5);
            cursor.setBlockFormat(body);
            QTextCharFormat bodyFormat;
            bodyFormat.setForeground(self ? own : text);
            cursor.insertText(e.Text() + QLatin1Char('\n'), bodyFormat);
        }
        // The text went in through a separate cursor, so the widget's own is moved to the end to
        // bring the newest entries into view before painting.
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
        edit->viewport()->repaint();
    }
}
BENCHMARK(BM_Open_QTextEditWithCursor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Only a default: a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int messages = 1000;
    std::vector<char*> args;
    // Takes out the program's own flag and leaves the rest for Qt and the benchmark library. The
    // prefix has 11 characters, so "--messages=250" gives 250; text that is not a number gives 0,
    // which skips the latency run.
    for (int i = 0; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--messages="))
            messages = a.mid(11).toInt();
        else
            args.push_back(argv[i]);
    }
    // QApplication keeps a reference to the count and uses the argument array, so both are
    // declared before it and outlive it.
    int count = int(args.size());
    QApplication app(count, args.data());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return messages > 0 ? RunMessageLatency(messages) : 0;
}
