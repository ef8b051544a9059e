// A look at the panel manager, run by hand (not a test): three columns of panels with signal
// icons on hidden tabs, a cut caption, and one panel maximised over all columns with the line
// that joins it to its tab. Optional: --magnet adds a second magnetic window beside the first;
// --quit-after MS ends the program; --grab FILE saves the main window.
#include "gui/panels/BasePanelU.h"
#include "gui/panels/MagnetU.h"
#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelManagerU.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class TLookPanel : public TBasePanel {
public:
    explicit TLookPanel(TPanelManager* Owner) : TBasePanel(Owner)
    {
        setMinimumHeight(120);
        auto* L = new QFormLayout(this);
        L->addRow(QStringLiteral("Customer"), new QLineEdit(QStringLiteral("Anna Berg")));
        L->addRow(QStringLiteral("Number"), new QLineEdit(QStringLiteral("+46 8 555 010 20")));
        auto* Notes = new QPlainTextEdit(QStringLiteral("Called about the invoice of March."));
        L->addRow(QStringLiteral("Notes"), Notes);
    }
    void OnCreate() override
    {
        TBasePanel::OnCreate();
        FCloseBtn = true;
        FSizeBtn = true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();

    QWidget Main;
    Main.setWindowTitle(QStringLiteral("Vazad - panels"));
    Main.resize(1100, 520);
    auto* Mgr = new TPanelManager(&Main);
    Mgr->CloseBtnHint = QStringLiteral("Close");
    Mgr->MaxBtnHint = QStringLiteral("Maximise");
    Mgr->RestoreBtnHint = QStringLiteral("Restore");
    Mgr->Initialize(3);
    Mgr->SetPanelMinWidth(300);

    auto Add = [&](const QString& Name, bool Activate = true) {
        return Mgr->RegisterPanel(PanelClass<TLookPanel>(), Name, nullptr, ppBalanced, Activate);
    };
    TBasePanel* Contact = Add(QStringLiteral("ContactData"));
    TBasePanel* Finder = Add(QStringLiteral("UniFinder"));
    Add(QStringLiteral("Statistics"));
    TBasePanel* Mail = Add(QStringLiteral("MailReader"));
    TBasePanel* Chat = Add(QStringLiteral("Conversations"));
    TBasePanel* Long = Add(QStringLiteral("MergedWaitingListOfAllDomains"));
    Add(QStringLiteral("DTMF"));
    Mgr->ShowPanel(Contact);
    Mgr->ShowPanel(Finder);
    Mgr->ShowPanel(Long);
    Main.show();
    Long->SetGuiMode(gmMaximized);
    // Set while covered by the maximised panel, so every tab shows its icon.
    Mail->SetSignals(SignalBit(tsExclamation));
    Chat->SetSignals(SignalBit(tsPen));
    Contact->SetSignals(SignalBit(tsInputRequired));

    std::unique_ptr<QWidget> Second;
    if (Args.contains(QStringLiteral("--magnet"))) {
        auto* M1 = new TSxMagnet(&Main);
        M1->MagRange = 30;
        M1->Sticky = true;
        Second = std::make_unique<QWidget>();
        Second->setWindowTitle(QStringLiteral("Queue"));
        Second->resize(300, 300);
        Second->move(Main.frameGeometry().right() + 1, Main.frameGeometry().top());
        auto* M2 = new TSxMagnet(Second.get());
        M2->MagRange = 30;
        M2->ClientDrag = true;
        Second->show();
    }

    const int Grab = Args.indexOf(QStringLiteral("--grab"));
    const int Quit = Args.indexOf(QStringLiteral("--quit-after"));
    if (Quit > 0 && Quit + 1 < Args.size())
        QTimer::singleShot(Args[Quit + 1].toInt(), &App, [&] {
            if (Grab > 0 && Grab + 1 < Args.size())
                Main.grab().save(Args[Grab + 1]);
            App.quit();
        });
    return App.exec();
}
