// What the contact-data panel and the information dialog cost against plain Qt, offscreen:
// binding a contact with 60 keys (20 edits, 20 three-row memos, 20 pick lists of 50 values) until
// laid out and painted, against the same labelled widgets in a QFormLayout in a QScrollArea; and
// a ten-line notice until its window is exposed, against a non-modal QMessageBox with that text.
#include "bench/support/GuiBenchMain.h"
#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/contactdata/tests/PanelHost.h"
#include "gui/dialogs/InformationForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Per kind, not in total: the loops below run over 3 * KeysPerKind, so 20 gives the 60 keys.
constexpr int KeysPerKind = 20;
constexpr int ValuesPerSet = 50;

// Pads to two digits, so 7 gives "key07". Key definitions, value sets and contact data are all
// filed under this name and have to agree on it.
QString KeyName(int I) { return QStringLiteral("key%1").arg(I, 2, 10, QLatin1Char('0')); }

// The panel's host with 60 keys: edits, three-row memos and pick lists in turn.
class BenchMainFrm : public FakeContactMainFrm {
public:
    BenchMainFrm()
    {
        for (int i = 0; i < 3 * KeysPerKind; ++i) {
            // 0 is an edit, 1 a memo, 2 a pick list: key04 has 4 % 3 = 1 and gets three rows,
            // key05 gets one row and a value set.
            const int kind = i % 3;
            AddKey(QStringLiteral("inbound"), KeyName(i), QStringLiteral("Label of field %1").arg(i),
                   QStringLiteral("optional"), kind == 1 ? 3 : 1);
            if (kind == 2) {
                QList<QPair<QString, QString>> values;
                for (int v = 0; v < ValuesPerSet; ++v)
                    values.append({QStringLiteral("v%1").arg(v), QStringLiteral("Value number %1").arg(v)});
                Core.AddValueSet(KeyName(i), values);
            }
        }
        CountsAsShown = true;
        Active = std::make_unique<TQxContact>(7);
        Active->SetCurrentContactsType(ctInbound);
        Active->SetUdataValue(QStringLiteral("contactSourceType"), QStringLiteral("inbound"));
        // Pick-list keys store the code "v7", not its text "Value number 7", so ValuesPerSet must
        // stay above 7 for the code to be in the set.
        for (int i = 0; i < 3 * KeysPerKind; ++i)
            Active->SetUdataValue(KeyName(i), i % 3 == 2 ? QStringLiteral("v7") : QStringLiteral("text %1").arg(i));
    }
};

// Lays out and paints what is pending, and frees what was released.
void Settle()
{
    // processEvents leaves deferred deletes alone, so they are sent explicitly. They go first, so
    // that widgets already released are gone before the rest is laid out and painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void BM_Bind_ContactDataPanel(benchmark::State& State)
{
    BenchMainFrm main;
    AcceptingContactDataAgent agent;
    SetMainFrm(&main);
    SetContactDataAgent(&agent);
    {
        // The inner block destroys the panel while the host and the agent are still registered;
        // both are locals and are unregistered before they go out of scope.
        TContactDataFrm panel(nullptr);
        panel.Initialize(QStringLiteral("ContactData"));
        panel.resize(460, 600);
        panel.show();
        panel.OnCreate();
        // The first show and layout are finished here, outside the timed loop.
        Settle();
        for (auto _ : State) {
            panel.Bind();
            Settle();
        }
        panel.OnDestroy();
    }
    SetContactDataAgent(nullptr);
    SetMainFrm(nullptr);
}
BENCHMARK(BM_Bind_ContactDataPanel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Bind_QFormLayoutInQScrollArea(benchmark::State& State)
{
    // Serves only as the source of keys and values here and is not registered as the main form, so
    // both benchmarks show the same data.
    BenchMainFrm main;
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(460, 558);
    area.show();
    Settle();
    for (auto _ : State) {
        auto* content = new QWidget;
        auto* form = new QFormLayout(content);
        TQxContact& c = *main.Active;
        for (int i = 0; i < 3 * KeysPerKind; ++i) {
            TContactDataPanelKey* key = main.Keys.GetPanelKey(QStringLiteral("inbound"), i);
            QWidget* editor;
            // The value set is asked for first because pick-list keys also have one row and would
            // otherwise end up as plain edits.
            if (TValueSet* set = main.Core.GetValueSet(key->UdataKey())) {
                auto* combo = new QComboBox;
                QStringList texts;
                for (TQxObject* v : set->Values())
                    texts << v->GuiName();
                combo->addItems(texts);
                // On a combo box that is not editable this only selects an item with the same
                // text, so the items must have been added before.
                combo->setCurrentText(c.GetUdataValueGUIName(key->UdataKey()));
                editor = combo;
            } else if (key->Rows() > 1) {
                auto* memo = new QPlainTextEdit(c.GetUdataValue(key->UdataKey()));
                // Three rows give 3 * 15 + 22 = 67 pixels.
                memo->setFixedHeight(key->Rows() * 15 + 22);
                editor = memo;
            } else {
                editor = new QLineEdit(c.GetUdataValue(key->UdataKey()));
            }
            // The form is installed on content, which becomes the parent of label and editor, so
            // they are freed with it.
            form->addRow(new QLabel(key->GuiDescription()), editor);
        }
        area.setWidget(content);  // frees the previous content
        Settle();
    }
}
BENCHMARK(BM_Bind_QFormLayoutInQScrollArea)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

QString TenLines()
{
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("Line %1 of the server's notice about the contact").arg(i);
    return lines.join(QLatin1Char('\n'));
}

void BM_ShowInformation_TenLines(benchmark::State& State)
{
    const QString text = TenLines();
    for (auto _ : State) {
        TInformationFrm* f = ShowInformation(QStringLiteral("Notice"), text, ifShowWithoutMainWindow);
        // Runs the event loop until the window is exposed, or gives false on timeout.
        // SkipWithError does not leave the loop body, so the window is still closed below.
        if (!QTest::qWaitForWindowExposed(f))
            State.SkipWithError("not exposed");
        f->SelfClose();
        Settle();
    }
}
BENCHMARK(BM_ShowInformation_TenLines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ShowInformation_QMessageBox(benchmark::State& State)
{
    const QString text = TenLines();
    for (auto _ : State) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Notice"), text, QMessageBox::Ok);
        box->setModal(false);
        box->show();
        if (!QTest::qWaitForWindowExposed(box))
            State.SkipWithError("not exposed");
        box->close();
        // close() only hides the box; the delete queued here is carried out by Settle, within the
        // same timed iteration.
        box->deleteLater();
        Settle();
    }
}
BENCHMARK(BM_ShowInformation_QMessageBox)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
