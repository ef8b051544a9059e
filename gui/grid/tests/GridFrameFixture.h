#pragma once
// A grid frame on screen (offscreen) with row objects named "o0", "o1", ... and the frame's
// registry reads pointed at a scratch hive.

#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxObjectU.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class GridFrameFixture : public ::testing::Test {
protected:
    GridFrameFixture()
        : HKCU("IXO_REGISTRY_HKCU", Scratch.path(QStringLiteral("hkcu.reg")).toUtf8()),
          HKLM("IXO_REGISTRY_HKLM", Scratch.path(QStringLiteral("hklm.reg")).toUtf8())
    {
    }

    void SetUp() override
    {
        Frame = std::make_unique<TQxGridFrame>();
        Frame->resize(400, 300);
        Frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
        Frame->OnSelChanged = [this](QObject*) { ++SelChanges; };
        Frame->OnReorder = [this](QObject*) { ++Reorders; };
    }

    void TearDown() override { Frame.reset(); }

    TQxObject* Obj(int I)
    {
        while (int(Objects.size()) <= I)
            Objects.push_back(std::make_unique<TQxObject>(
                QString(), QStringLiteral("o%1").arg(Objects.size()), nullptr, QString(), false));
        return Objects[I].get();
    }

    // Adds a row per text in column 0 (and column 1 when given), inside one bracket.
    void Fill(const QStringList& Col0, const QStringList& Col1 = {})
    {
        Frame->BeginUpdate(false);
        for (int I = 0; I < Col0.size(); ++I) {
            const int R = Frame->AddRow(Obj(I));
            Frame->SetCell(0, R, Col0[I]);
            if (I < Col1.size())
                Frame->SetCell(1, R, Col1[I]);
        }
        Frame->EndUpdate(true, false);
        Flush();
    }

    QStringList Column(int C)
    {
        QStringList L;
        for (int R = Frame->Grid->FixedRows(); R < Frame->RowCount(); ++R)
            L << Frame->Cells(C, R);
        return L;
    }

    // Lets posted selection reports run.
    static void Flush() { QCoreApplication::processEvents(); }

    ixotest::TempFolder Scratch;
    ixotest::ScopedEnv HKCU;
    ixotest::ScopedEnv HKLM;
    std::unique_ptr<TQxGridFrame> Frame;
    std::vector<std::unique_ptr<TQxObject>> Objects;
    int SelChanges = 0;
    int Reorders = 0;
};
