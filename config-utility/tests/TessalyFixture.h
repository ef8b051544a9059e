#pragma once
// Tessaly on temporary hives, a scratch home and scripted dialogs; modal windows (the chooser,
// the end-point dialog) answered by steps run when each shows.

#include "config-utility/ConnectionAddressForm.h"
#include "config-utility/MainForm.h"
#include "config-utility/TessalySystem.h"
#include "config-utility/frmChooseMode.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/RegHive.h"
#include "platform/registry/tests/TempHives.h"
#include "testsupport/TestSupport.h"
#include "gui/grid/QxGridFrameU.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace tessalytest {

class FakeSystem : public ITessalySystem {
public:
    bool Admin = false;
    bool IsUserAdmin() override { return Admin; }
    QString GetComputerNameText() override { return QStringLiteral("host1"); }
    QString GetUserNameText() override { return QStringLiteral("agent1"); }
};

// Runs the next step whenever a modal dialog shows (the same dialog may show many times).
class ModalSteps : public QObject {
public:
    ModalSteps() { qApp->installEventFilter(this); }
    ~ModalSteps() override { qApp->removeEventFilter(this); }
    void Add(std::function<void(QDialog*)> Step) { FSteps.push_back(std::move(Step)); }
    int Left() const { return int(FSteps.size()); }
    int Shown = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        auto* dialog = qobject_cast<QDialog*>(Watched);
        if (Event->type() == QEvent::Show && dialog && dialog->isModal()) {
            ++Shown;
            QPointer<QDialog> d(dialog);
            QTimer::singleShot(0, this, [this, d] {
                if (!d)
                    return;
                if (FSteps.empty()) {
                    d->reject();
                    return;
                }
                auto step = std::move(FSteps.front());
                FSteps.pop_front();
                step(d);
            });
        }
        return false;
    }

private:
    std::deque<std::function<void(QDialog*)>> FSteps;
};

// An end-point dialog step: type a name and port, then OK (or Cancel).
inline std::function<void(QDialog*)> EndPoint(const QString& Name, int Port, bool Ok = true)
{
    return [=](QDialog* D) {
        auto* f = qobject_cast<TConnectionAddressFrm*>(D);
        ASSERT_NE(f, nullptr);
        f->edtServerName->setText(Name);
        if (Port >= 0)
            f->sedPort->setValue(Port);
        (Ok ? f->Button1 : f->Button2)->click();
    };
}

class TessalyTest : public ::testing::Test {
protected:
    TessalyTest()
        : FHome("HOME", QFile::encodeName(FDir.path(QStringLiteral("home"))))
        , FData("XDG_DATA_HOME", QFile::encodeName(FDir.path(QStringLiteral("data"))))
        , FAppData("APPDATA", QByteArray())
    {
        QDir().mkpath(FDir.path(QStringLiteral("home")));
        // The default log folder exists unless a test removes it.
        QDir().mkpath(FDir.path(QStringLiteral("data/Ixo")));
        SetQxDialogs(&Dialogs);
    }
    ~TessalyTest() override
    {
        Window.reset();
        SetQxDialogs(nullptr);
        THive::BeforeBatchCommitHook = nullptr;
    }

    // Writes a hive as another program would.
    void WriteHive(const QString& Path, const QByteArray& Root, const QByteArray& Body)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Windows Registry Editor Version 5.00\n\n");
        f.write(QByteArray(Body).replace("ROOT", Root));
        f.close();
    }
    void UserHive(const QByteArray& Body) { WriteHive(Hives.HkcuPath(), "HKEY_CURRENT_USER", Body); }
    void MachineHive(const QByteArray& Body) { WriteHive(Hives.HklmPath(), "HKEY_LOCAL_MACHINE", Body); }
    QByteArray ReadBytes(const QString& Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Creates and starts the window; false when the start ended the program.
    bool Start()
    {
        Window = std::make_unique<TMainFrm>(System);
        return Window->Create();
    }
    TQxConnection* Named(const QString& Name) { return Window->Connections()->FindByName(Name); }
    void Select(const QString& Name)
    {
        Window->cggConnections->SelectRow(Window->cggConnections->RowOf(Named(Name)));
        Window->ShowConnectionDetails();
    }
    // A fresh store's view of a root.
    QStringList StoredNames(HKEY Root)
    {
        TQxRegistry reg;
        reg.SetRootKeyRead(Root);
        return reg.ConnectionNames();
    }

    TTempHives Hives;
    ixotest::TempFolder FDir;
    ixotest::ScopedEnv FHome;
    ixotest::ScopedEnv FData;
    ixotest::ScopedEnv FAppData;
    TQxScriptedDialogs Dialogs;
    FakeSystem System;
    std::unique_ptr<TMainFrm> Window;
};

} // namespace tessalytest
