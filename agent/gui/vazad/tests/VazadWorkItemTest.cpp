// The work-item reader in Vazad's main window: the real window (offscreen) and its real panel,
// logged in against the simulated contact-centre and application servers in this process. The
// desktop's opener is a recording one: no peer can say what the browser was asked to open.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/WorkItemFrame.h"
#include "agent/session/QxUserU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/shell/ShellU.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadWorkItemTestFile {

using namespace ixotest;

namespace {

class TRecordingOpener : public IShellOpener {
public:
    QStringList Opened;
    bool Open(const QUrl& Url) override
    {
        Opened << Url.toString();
        return true;
    }
    bool OpenWith(const QUrl& Url) override
    {
        Opened << QStringLiteral("with ") + Url.toString();
        return true;
    }
};

// A work item: Source "facebook" makes it a Facebook item; Type its contact type.
ccsim::TCcContact WorkItem(int Id, const char* Status = "active", const char* Source = "", const char* Url = "",
                           const char* Type = "emailserver")
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QLatin1String(Status);
    c.Type = QLatin1String(Type);
    c.Data = {{QStringLiteral("media"), QStringLiteral("email")},
              {QStringLiteral("contactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("origContactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("subContactType"), QStringLiteral("workItem")},
              {QStringLiteral("workItemSource"), QLatin1String(Source)},
              {QStringLiteral("contentUrl"), QLatin1String(Url)},
              {QStringLiteral("workItem"), QStringLiteral("Task %1").arg(Id)},
              {QStringLiteral("emailHdrSubject"), QStringLiteral("Item %1").arg(Id)}};
    return c;
}

ccsim::TCcContact CallContact(int Id, const char* Status = "active")
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QLatin1String(Status);
    c.Type = QStringLiteral("inbound");
    c.Data = {{QStringLiteral("media"), QStringLiteral("call")},
              {QStringLiteral("contactSourceType"), QStringLiteral("inbound")}};
    return c;
}

ccsim::TCcOffer FacebookOffer(int Id, const char* Url)
{
    ccsim::TCcOffer o;
    o.ContactId = Id;
    for (const auto& d : WorkItem(Id, "active", "facebook", Url).Data)
        if (d.first != QLatin1String("media"))
            o.Data << d;
    return o;
}

class VazadWorkItem : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        SetShellOpener(&Opener);
        TVazadWindowTest::SetUp();
    }
    void TearDown() override
    {
        TVazadWindowTest::TearDown();
        SetShellOpener(nullptr);
    }

    // Sends a state with these contacts and functions and waits until the window has applied it.
    void Apply(const std::vector<ccsim::TCcContact>& Contacts, const QStringList& Functions)
    {
        ccsim::TCcState st;
        st.StateName = QStringLiteral("work");
        st.WithContactList = true;
        st.Contacts = Contacts;
        ApplyState(st, Functions);
    }

    // The open (not closing) reader.
    TWorkItemFrm* Reader() const
    {
        return dynamic_cast<TWorkItemFrm*>(Frm->PanelManager()->GetPanel(QStringLiteral("WorkItemReader"), false));
    }

    int Requests(const char* Identifier, int ContactId) const
    {
        int n = 0;
        for (const ccsim::TCcRequest& r : Received(QLatin1String(Identifier)))
            n += r.Field(QStringLiteral("contactId")).toInt() == ContactId;
        return n;
    }

    TRecordingOpener Opener;
};

// A basic work item opens "Work item" with its header and text and no link, before and after it is
// accepted; the panel shows outside text as written; a call without "writeDuringCall" closes it;
// without showMail nothing opens.
TEST_F(VazadWorkItem, ABasicWorkItemOpensItsReaderAndACallClosesIt)
{
    Start();
    Apply({WorkItem(5)}, {"acceptContact"});
    EXPECT_FALSE(Reader());

    Apply({WorkItem(5)}, {"showMail", "acceptContact"});
    TWorkItemFrm* r = Reader();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Caption(), "Work item");
    EXPECT_EQ(r->ContactID(), 5);
    EXPECT_EQ(r->lblHeader->text(), "Item 5");
    EXPECT_EQ(r->lblHeader->textFormat(), Qt::PlainText);
    EXPECT_EQ(r->reWorkItemText->toPlainText(), "Task 5");
    EXPECT_TRUE(r->Url().isEmpty());
    EXPECT_TRUE(r->btnOpen->isHidden());
    EXPECT_TRUE(r->btnCopy->isHidden());

    Apply({WorkItem(5)}, {"showMail", "dropContact"});
    EXPECT_EQ(Reader(), r);
    EXPECT_FALSE(r->TryActivateOnChange());

    // Text that looks like markup or a rich-text document shows as written.
    r->SetText(QStringLiteral("{\\rtf1 <b>bold</b>"));
    EXPECT_EQ(r->reWorkItemText->toPlainText(), "{\\rtf1 <b>bold</b>");
    r->SetHeader(QStringLiteral("<i>x</i>"));
    EXPECT_EQ(r->lblHeader->text(), "<i>x</i>");

    // A call, the item still current, no right to write during a call: the reader closes.
    QPointer<TWorkItemFrm> gone = r;
    Apply({WorkItem(5, "parked"), CallContact(7)}, {"showMail", "dropCall"});
    EXPECT_FALSE(Reader());
    EXPECT_TRUE(waitFor([&] { return gone.isNull(); }));
    EXPECT_TRUE(Opener.Opened.isEmpty());
}

// The link's buttons and hint: a link of blanks is none; a 120-character link gives three hint
// lines of 50, 50 and 20 characters; Copy puts it on the clipboard, Open gives it to the desktop
// (a local file never).
TEST_F(VazadWorkItem, TheLinkButtonsShowOnlyWithALinkAndOpenOnlyWebLinks)
{
    Start();
    Apply({WorkItem(5)}, {"showMail"});
    TWorkItemFrm* r = Reader();
    ASSERT_TRUE(r);
    r->SetUrl(QStringLiteral("   "));
    EXPECT_TRUE(r->Url().isEmpty());
    EXPECT_TRUE(r->btnOpen->isHidden());
    EXPECT_TRUE(r->btnCopy->isHidden());

    const QString link = QStringLiteral("https://example.com/") + QString(100, QLatin1Char('a'));
    ASSERT_EQ(link.size(), 120);
    r->SetUrl(QStringLiteral("  ") + link + QStringLiteral(" "));
    EXPECT_EQ(r->Url(), link);
    EXPECT_FALSE(r->btnOpen->isHidden());
    EXPECT_FALSE(r->btnCopy->isHidden());
    const QString hint = r->btnOpen->toolTip();
    EXPECT_TRUE(hint.contains(link.mid(0, 50) + QLatin1Char('\n') + link.mid(50, 50) + QLatin1Char('\n') + link.mid(100)))
        << hint.toStdString();
    EXPECT_EQ(r->btnCopy->toolTip(), hint);
    // A screen reader reads the link itself, not the hint's markup.
    EXPECT_EQ(r->btnOpen->accessibleDescription(), link);
    EXPECT_EQ(r->btnCopy->accessibleDescription(), link);

    r->btnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), link);
    r->btnOpen->click();
    EXPECT_EQ(Opener.Opened, QStringList{link});

    r->SetUrl(QStringLiteral("file:///etc/passwd"));
    r->btnOpen->click();
    r->SetUrl(QStringLiteral("/usr/bin/xterm"));
    r->btnOpen->click();
    EXPECT_EQ(Opener.Opened, QStringList{link});
}

// A Facebook item offered by the server: its reader opens without a link while it waits to be
// accepted; the acceptance's pop event "afterNormalAccept" sets the link and opens it once; the
// next state changes nothing. A second item replaces the first; its local-file link is refused.
TEST_F(VazadWorkItem, AFacebookItemsLinkOpensOnceWhenAcceptedAndOnlyAsAWebLink)
{
    Model.SetExtraFunctions({QStringLiteral("showMail")});
    Model.SetAcceptPopEvent(QStringLiteral("afterNormalAccept"));
    Start();
    Model.OfferMail(FacebookOffer(6, "https://www.facebook.com/p/1?x=1"));
    ASSERT_TRUE(waitFor([this] { return Reader() != nullptr; }));
    TWorkItemFrm* r = Reader();
    EXPECT_EQ(r->Caption(), "Facebook");
    EXPECT_EQ(r->ContactID(), 6);
    EXPECT_TRUE(r->Url().isEmpty());
    ASSERT_TRUE(Frm->Action(QStringLiteral("actAcceptContact"))->isEnabled());

    ASSERT_TRUE(Frm->Action(QStringLiteral("actAcceptContact"))->Execute());
    ASSERT_TRUE(waitFor([&] { return !r->Url().isEmpty(); }));
    EXPECT_EQ(Reader(), r);
    EXPECT_EQ(r->Url(), "https://www.facebook.com/p/1?x=1&lang=en");
    EXPECT_EQ(Opener.Opened, QStringList{"https://www.facebook.com/p/1?x=1&lang=en"});
    EXPECT_FALSE(r->btnOpen->isHidden());
    EXPECT_FALSE(r->TryActivateOnChange());

    // Another state of the same item: no second opening.
    Model.SendState();
    Apply({WorkItem(6, "active", "facebook", "https://www.facebook.com/p/1?x=1")}, {"showMail"});
    EXPECT_EQ(Opener.Opened.size(), 1);
    EXPECT_EQ(r->Url(), "https://www.facebook.com/p/1?x=1&lang=en");

    // The next item's link names a local file: shown, never opened.
    Apply({}, {});
    ASSERT_TRUE(waitFor([this] { return Reader() == nullptr; }));
    Model.SetContacts({});
    Model.OfferMail(FacebookOffer(8, "file:///etc/passwd"));
    ASSERT_TRUE(waitFor([this] { return Reader() && Reader()->ContactID() == 8; }));
    ASSERT_TRUE(Frm->Action(QStringLiteral("actAcceptContact"))->Execute());
    ASSERT_TRUE(waitFor([this] { return Requests("acceptContact", 8) == 1 && !Reader()->Url().isEmpty(); }));
    EXPECT_EQ(Reader()->Url(), "file:///etc/passwd&lang=en");
    EXPECT_EQ(Opener.Opened.size(), 1);
}

// With "writeDuringCall": a call keeps the reader of the parked item, entering it then turns to the
// item ("activateContact"); a consultation about another work item replaces the reader.
TEST_F(VazadWorkItem, WritingDuringACallKeepsTheReaderAndEnteringItActivatesItsItem)
{
    Right(QStringLiteral("writeDuringCall"));
    Start();
    Apply({WorkItem(5)}, {"showMail"});
    TWorkItemFrm* r = Reader();
    ASSERT_TRUE(r);

    // A call while the item is parked: kept, entering it would turn to the item.
    Apply({WorkItem(5, "parked"), CallContact(7)}, {"showMail", "dropCall", "activateContact"});
    ASSERT_EQ(Reader(), r);
    EXPECT_TRUE(r->TryActivateOnChange());

    // Entering during the call does nothing (the call is not in wrap-up).
    Frm->show();
    Frm->activateWindow();
    ASSERT_TRUE(waitFor([this] { return Frm->isActiveWindow(); }));
    r->reWorkItemText->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return r->reWorkItemText->hasFocus(); }));
    EXPECT_EQ(Requests("activateContact", 5), 0);

    // No active contact: entering it asks the server to activate the item, which comes back.
    Model.SetContacts({WorkItem(5, "parked")});
    Frm->setFocus(Qt::OtherFocusReason);
    Apply({WorkItem(5, "parked")}, {"showMail", "activateContact"});
    ASSERT_EQ(Reader(), r);
    EXPECT_TRUE(r->TryActivateOnChange());
    ASSERT_TRUE(waitFor([&] { return !r->isAncestorOf(QApplication::focusWidget()); }));
    r->reWorkItemText->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return Requests("activateContact", 5) == 1; }));
    ASSERT_TRUE(waitFor([this] { return Reader() && Reader()->ContactID() == 5 && !Reader()->TryActivateOnChange(); }));

    // A consultation in about work item 9: 5 closes, 9 opens.
    ccsim::TCcContact consult = WorkItem(9, "active", "", "", "consultAgentIn");
    Apply({WorkItem(5, "parked"), consult}, {"showMail"});
    ASSERT_TRUE(Reader());
    EXPECT_EQ(Reader()->ContactID(), 9);
    EXPECT_EQ(Reader()->reWorkItemText->toPlainText(), "Task 9");
}

} // namespace

} // namespace VazadWorkItemTestFile
