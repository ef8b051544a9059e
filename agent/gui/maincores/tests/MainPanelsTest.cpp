// The panel-kind table: a kind without a factory gives none and a debug entry; a set factory
// makes its panel; the mail reply's completion runs at once without a reply panel.
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/tests/LogCapture.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace MainPanelsTestFile {

namespace {

class FakeReply : public IMailReplyPanel {
public:
    std::function<void()> Pending;
    void SaveToServer(std::function<void()> OnDone) override { Pending = std::move(OnDone); }
};

TEST(MainPanels, MissingFactoryIsLoggedAndSetOneIsUsed)
{
    TLogCapture log;
    ASSERT_TRUE(log.Started());
    SetMainPanelFactory(TMainPanelKind::mpkFeedback, {});
    EXPECT_FALSE(HasMainPanelFactory(TMainPanelKind::mpkFeedback));
    EXPECT_FALSE(MainPanelFactory(TMainPanelKind::mpkFeedback));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("No panel factory for Feedback")));

    int made = 0;
    SetMainPanelFactory(TMainPanelKind::mpkFeedback, [&made](TPanelManager*) -> TBasePanel* {
        ++made;
        return nullptr;
    });
    ASSERT_TRUE(HasMainPanelFactory(TMainPanelKind::mpkFeedback));
    MainPanelFactory(TMainPanelKind::mpkFeedback)(nullptr);
    EXPECT_EQ(made, 1);
    SetMainPanelFactory(TMainPanelKind::mpkFeedback, {});
}

TEST(MainPanels, MailReplyCompletion)
{
    int ran = 0;
    SaveMailReplyThen(nullptr, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    FakeReply reply;
    SaveMailReplyThen(&reply, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(reply.Pending);
    reply.Pending();
    EXPECT_EQ(ran, 2);
}

} // namespace

} // namespace MainPanelsTestFile
