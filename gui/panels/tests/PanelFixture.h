/*
 * Gives each test a fresh host window and manager, and two records to check. Panels made through
 * Add write their hooks to the program-wide PanelLog, which Log filters, while the manager's mode
 * changes go to the fixture's own Heard. Init sets up the columns, and Tabs reads back what each
 * one holds.
 */
#pragma once
// A host window with a panel manager, and a panel class that records what the manager tells it.

#include "gui/panels/BasePanelU.h"
#include "gui/panels/PageControlExU.h"
#include "gui/panels/PanelManagerU.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// What every recording panel heard, in order: "<name> <hook>".
inline QStringList& PanelLog()
{
    // One list serves the whole program and outlives each fixture, so SetUp has to clear it.
    static QStringList L;
    return L;
}

class TRecordingPanel : public TBasePanel {
public:
    explicit TRecordingPanel(TPanelManager* Owner) : TBasePanel(Owner)
    {
        setMinimumHeight(40);
        auto* L = new QVBoxLayout(this);
        Edit = new QLineEdit(this);
        L->addWidget(Edit);
    }
    void OnCreate() override
    {
        TBasePanel::OnCreate();
        FCloseBtn = true;
        // The static flag is read at creation, so a test must set it before calling Add; later
        // changes leave existing panels alone.
        FSizeBtn = SizeBtn;
        // Logged before the possible throw, so a panel that fails to create still leaves its
        // entry.
        PanelLog() << Name() + QStringLiteral(" OnCreate");
        if (ThrowOnCreate)
            throw std::runtime_error("broken panel");
    }
    // These three hooks only record; they do not call the base class versions.
    void OnDestroy() override { PanelLog() << Name() + QStringLiteral(" OnDestroy"); }
    void OnMove() override { PanelLog() << Name() + QStringLiteral(" OnMove"); }
    void AfterHidePanel() override { PanelLog() << Name() + QStringLiteral(" AfterHidePanel"); }

    QLineEdit* Edit = nullptr;
    // Read by OnCreate of the next panel created.
    static inline bool SizeBtn = false;
    static inline bool ThrowOnCreate = false;
};

class PanelHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        PanelLog().clear();
        // Off every window: a tab change without a press asks where the cursor is.
        QCursor::setPos(QPoint(-1000, -1000));
        TRecordingPanel::SizeBtn = false;
        TRecordingPanel::ThrowOnCreate = false;
        Host = std::make_unique<QWidget>();
        Host->resize(900, 500);
        Mgr = new TPanelManager(Host.get());
        // The mode indexes Names directly, so the strings must stay in the order of the TGuiMode
        // values.
        Mgr->OnGuiModeChange = [this](TGuiMode M, int W, int H) {
            static const char* Names[] = {"gmUndefined", "gmMin", "gmMax", "gmHide", "gmWidth"};
            Heard << QStringLiteral("%1 %2x%3").arg(QLatin1String(Names[M])).arg(W).arg(H);
        };
        Host->show();
    }
    void TearDown() override
    {
        // Destroyed here rather than with the members: Heard is declared after Host and would go
        // first, leaving the listener a dead list if a mode change came during destruction.
        Host.reset();
        TRecordingPanel::SizeBtn = false;
        TRecordingPanel::ThrowOnCreate = false;
    }
    void Init(int Columns)
    {
        Mgr->Initialize(Columns);
        Mgr->SetPanelMinWidth(100);
    }
    TRecordingPanel* Add(const QString& Name, TPosPref Pref = ppRRBal, bool Activate = true,
                         TBasePanel* Current = nullptr)
    {
        // The cast is unchecked and relies on the class passed to RegisterPanel being
        // TRecordingPanel.
        return static_cast<TRecordingPanel*>(
            Mgr->RegisterPanel(PanelClass<TRecordingPanel>(), Name, Current, Pref, Activate));
    }
    // Captions of a column's tabs, the active one marked with "*".
    QStringList Tabs(int Column) const
    {
        QStringList L;
        TPageControlEx* C = Mgr->GetPageControl(Column);
        for (int I = 0; I < C->PageCount(); ++I)
            L << (I == C->ActivePageIndex() ? QStringLiteral("*") : QString()) + C->Pages(I)->Caption();
        return L;
    }
    // Matches the text anywhere in an entry, so a panel whose name contains the hook's name would
    // be listed too.
    QStringList Log(const QString& Hook) const { return PanelLog().filter(Hook); }

    std::unique_ptr<QWidget> Host;
    TPanelManager* Mgr = nullptr;
    QStringList Heard;
};
