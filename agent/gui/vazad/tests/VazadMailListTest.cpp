// The mail panels' attachment list in Vazad's main window: its splitter (dragged by hand, the
// writer's paper clip attaching files), the widening and collapsing as the list gets and loses
// the focus, the fitting to a narrower header area, and the view styles of its menu; and the
// reader's body text, downloaded before the message. The real
// window (offscreen) logged in against the simulated servers in this process; the file dialog is
// answered by the test (no peer gives it).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/LargeDataU.h"
#include "agent/gui/mailpanels/MailReadPanelU.h"
#include "agent/gui/mailpanels/MailWritePanelU.h"
#include "gui/typing/AutoCompleteEditU.h"
#include "gui/typing/ExRichEdit.h"
#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcMail.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/main/MainForm.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/ccserver/CcContactModel.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadMailListTestFile {

using namespace ixotest;

namespace {

class VazadMailList : public TVazadWindowTest {
protected:
    void TearDown() override
    {
        TVazadWindowTest::TearDown();
        SetMailFileChoices({});
        DeleteLargeDataCache();
    }

    void Apply(std::optional<std::vector<ccsim::TCcContact>> Contacts, const QStringList& Functions)
    {
        ccsim::TCcState st;
        st.StateName = QStringLiteral("mail");
        if (Contacts) {
            st.WithContactList = true;
            st.Contacts = *Contacts;
        }
        ApplyState(st, Functions);
    }

    TMailReadPanel* Reader() const
    {
        return dynamic_cast<TMailReadPanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("MailReader"), false));
    }

    // The splitter dragged by Dx pixels (the list is right of it: left widens).
    static void Drag(QWidget* Splitter, int Dx)
    {
        const QPoint from(7, Splitter->height() - 4);
        QTest::mousePress(Splitter, Qt::LeftButton, {}, from);
        QTest::mouseMove(Splitter, from + QPoint(Dx, 0));
        QTest::mouseRelease(Splitter, Qt::LeftButton, {}, from + QPoint(Dx, 0));
    }

    // The list gets or loses the keyboard focus. The offscreen window is never the active one, so
    // the focus change is given as the window system would report it.
    static void Focus(QWidget* W, QEvent::Type Type)
    {
        QFocusEvent e(Type, Qt::MouseFocusReason);
        QApplication::sendEvent(W, &e);
    }

    // The widened width: half the header area less the splitter, at most 110.
    static int Widened(TMailBasePanel* P)
    {
        return std::min(110, P->findChild<QWidget*>(QStringLiteral("pnlTop"))->width() / 2 - 15);
    }

    ccsim::TCcLargeData LargeData{Peers.Cc};
    ccsim::TCcMail Mail{Peers.Cc, Model, LargeData};
};

ccsim::TCcContact MailContact(int Id)
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QStringLiteral("active");
    c.Type = QStringLiteral("emailserver");
    c.Data = {{QStringLiteral("media"), QStringLiteral("email")},
              {QStringLiteral("contactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("origContactSourceType"), QStringLiteral("emailserver")},
              {QStringLiteral("Entrance"), QStringLiteral("support")},
              {QStringLiteral("emailHdrSubject"), QStringLiteral("Order %1").arg(Id)},
              {QStringLiteral("emailHdrFrom"), QStringLiteral("customer@example.net")},
              {QStringLiteral("emailHdrTo"), QStringLiteral("support@example.com")}};
    return c;
}

// A mail with two attachments, or none.
QByteArray MailWith(bool Attachments)
{
    QByteArray m = "From: Customer <customer@example.net>\r\n"
                   "To: support@example.com\r\n"
                   "Subject: Order\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                   "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nWhere is my order?\r\n";
    if (Attachments)
        m += "--b1\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n\r\n"
             "first\r\n"
             "--b1\r\nContent-Type: text/plain; name=\"b.txt\"\r\nContent-Disposition: attachment; filename=\"b.txt\"\r\n\r\n"
             "second\r\n";
    return m + "--b1--\r\n";
}

const QStringList ReadFunctions{"showMail", "getMail", "sendReplyMail", "sendMail"};

} // namespace

// The reader's list opens beside its splitter; dragged shut by hand, it opens while it has the
// focus (the first attachment selected and focused) and shuts again when the focus leaves; dragged
// open by hand it stays as it is. A narrower header area gives the header rows back their room;
// without attachments or without the right to list them, neither list nor splitter shows.
TEST_F(VazadMailList, TheReadersListOpensShutsAndFitsAsTheAgentMovesAbout)
{
    Mail.AddMail(5, MailWith(true));
    Mail.AddMail(6, MailWith(false));
    Start();
    Apply(std::vector{MailContact(5)}, ReadFunctions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    QListWidget* list = r->Attachments();
    QWidget* split = r->AttachmentSplitter();
    ASSERT_EQ(list->count(), 2);
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && split->isVisible(); }));
    ASSERT_GT(Widened(r), 1);
    EXPECT_EQ(r->AttachmentWidth(), Widened(r));
    EXPECT_TRUE(waitFor([&] { return list->width() == r->AttachmentWidth(); })) << list->width();
    EXPECT_EQ(split->toolTip(), "Drag to show/hide attachments");

    Drag(split, r->AttachmentWidth() - 1);
    EXPECT_EQ(r->AttachmentWidth(), 1);
    EXPECT_FALSE(r->AttachmentsHidden());
    list->setCurrentItem(nullptr);
    list->clearSelection();
    Focus(list, QEvent::FocusIn);
    EXPECT_TRUE(r->AttachmentsHidden());
    EXPECT_EQ(r->AttachmentWidth(), Widened(r));
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_EQ(list->currentRow(), 0);
    Focus(list, QEvent::FocusOut);
    EXPECT_EQ(r->AttachmentWidth(), 1);

    Drag(split, -40);
    EXPECT_EQ(r->AttachmentWidth(), 41);
    EXPECT_FALSE(r->AttachmentsHidden());
    Focus(list, QEvent::FocusIn);
    EXPECT_EQ(r->AttachmentWidth(), 41);
    Focus(list, QEvent::FocusOut);
    EXPECT_EQ(r->AttachmentWidth(), 41);

    // Dragged as far left as it goes, the header rows keep 30 pixels; a narrower window then
    // halves the header area between them.
    QWidget* top = r->findChild<QWidget*>(QStringLiteral("pnlTop"));
    Drag(split, -5000);
    EXPECT_EQ(r->AttachmentWidth(), top->width() - 15 - 30);
    const int before = top->width();
    r->resize(r->width() - 60, r->height());
    ASSERT_TRUE(waitFor([&] { return top->width() < before; }));
    EXPECT_EQ(r->AttachmentWidth(), top->width() / 2 - 15);

    r->SetAttMode(amHide);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(split->isVisible());
    r->SetAttMode(amCanOpen);
    EXPECT_TRUE(list->isVisible());

    // The next mail has no attachments: neither shows.
    Apply(std::vector<ccsim::TCcContact>{}, ReadFunctions);
    ASSERT_TRUE(waitFor([&] { return !Reader(); }));
    Apply(std::vector{MailContact(6)}, ReadFunctions);
    r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    EXPECT_EQ(r->Attachments()->count(), 0);
    EXPECT_FALSE(r->Attachments()->isVisible());
    EXPECT_FALSE(r->AttachmentSplitter()->isVisible());
}

// The menu's view styles (the menu item itself hidden and disabled, "Details" hidden): choosing
// one sets the list's style, and the menu shows the style checked as it opens.
TEST_F(VazadMailList, TheViewStylesSetTheListsLook)
{
    Mail.AddMail(5, MailWith(true));
    Start();
    Apply(std::vector{MailContact(5)}, ReadFunctions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    QMenu* menu = r->AttachmentMenu();
    auto item = [&](const char* Name) { return menu->findChild<QAction*>(QLatin1String(Name)); };
    ASSERT_TRUE(item("miView") && item("miViewIcons") && item("miViewList") && item("miViewReport"));
    EXPECT_FALSE(item("miView")->isVisible());
    EXPECT_FALSE(item("miView")->isEnabled());
    EXPECT_FALSE(item("miViewReport")->isVisible());
    EXPECT_EQ(r->Attachments()->viewMode(), QListView::ListMode);

    struct Row {
        const char* Item;
        QListView::ViewMode Mode;
        bool Wrapping;
        TMailBasePanel::TAttachmentView Style;
    };
    for (const Row& c : {Row{"miViewIcons", QListView::IconMode, true, TMailBasePanel::avIcons},
                         Row{"miViewReport", QListView::ListMode, false, TMailBasePanel::avReport},
                         Row{"miViewList", QListView::ListMode, true, TMailBasePanel::avList}}) {
        item(c.Item)->trigger();
        EXPECT_EQ(r->AttachmentView(), c.Style) << c.Item;
        EXPECT_EQ(r->Attachments()->viewMode(), c.Mode) << c.Item;
        EXPECT_EQ(r->Attachments()->isWrapping(), c.Wrapping) << c.Item;
        for (const char* other : {"miViewIcons", "miViewList", "miViewReport"})
            item(other)->setChecked(false);
        Q_EMIT menu->aboutToShow();
        EXPECT_TRUE(item(c.Item)->isChecked()) << c.Item;
    }
}

// The writer's splitter always shows, its list shut until something is attached. Over the paper
// clip the pointer is a hand with its hint; a click there opens the file dialog and attaches the
// chosen files (the list opens, the draft is unsaved); read-only, the clip does nothing. Deleting
// the last attachment shuts the list again.
TEST_F(VazadMailList, TheWritersPaperClipAttachesFiles)
{
    Start();
    Model.SetExtraFunctions({"sendMail"});
    Apply(std::nullopt, {"sendMail"});
    Frm->Action(QStringLiteral("actWriteMail"))->trigger();
    auto* w = dynamic_cast<TMailWritePanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("NewMail0"), false));
    ASSERT_TRUE(w);
    QWidget* split = w->AttachmentSplitter();
    ASSERT_TRUE(waitFor([&] { return split->isVisible(); }));
    EXPECT_EQ(w->AttachmentWidth(), 1);

    QTest::mouseMove(split, QPoint(7, 5));
    EXPECT_EQ(split->toolTip(), "Click here to attach files...");
    EXPECT_EQ(split->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(split, QPoint(7, 40));
    EXPECT_EQ(split->toolTip(), "Drag to show/hide attachments");
    EXPECT_EQ(split->cursor().shape(), Qt::SplitHCursor);

    const QString file = Folder.path(QStringLiteral("note.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a note");
    f.close();
    int asked = 0;
    TMailFileChoices choices;
    choices.OpenFiles = [&] {
        ++asked;
        return QStringList{file};
    };
    SetMailFileChoices(choices);

    w->SetReadOnly(true);
    QTest::mouseClick(split, Qt::LeftButton, {}, QPoint(7, 5));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(w->Attachments()->count(), 0);
    w->SetReadOnly(false);
    QTest::mouseClick(split, Qt::LeftButton, {}, QPoint(7, 5));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(w->Attachments()->count(), 1);
    EXPECT_EQ(w->AttachmentCaption(0), "note.txt");
    EXPECT_EQ(w->AttachmentWidth(), Widened(w));
    EXPECT_FALSE(w->Saved());

    w->Attachments()->item(0)->setSelected(true);
    w->DeleteSelectedAttachments();
    EXPECT_EQ(w->Attachments()->count(), 0);
    EXPECT_EQ(w->AttachmentWidth(), 1);
}

// The reader's body: its text ("emailRecv", the mail's plain part) comes first and shows at once in
// plain text, kept in the local cache; only then is the message asked for. With the message's
// pieces held back after the first, the reader shows the text and still loads the message.
TEST_F(VazadMailList, TheBodysTextComesFirstThenTheMessage)
{
    const QByteArray mime = MailWith(true);
    Mail.AddMail(5, mime);
    Mail.SetPieceSize(int(mime.size() / 3) + 1);
    Mail.SetSilenceAfter(1);
    Start();
    Apply(std::vector{MailContact(5)}, ReadFunctions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r);
    ASSERT_TRUE(waitFor([&] { return Peers.Cc.Count("getMail") >= 1; }));
    EXPECT_TRUE(r->Editor()->toPlainText().contains("Where is my order?"));
    EXPECT_FALSE(r->MimeLoaded());
    EXPECT_TRUE(LargeDataCacheFileExists(5, "emailRecv"));
    QStringList order;
    for (const ccsim::TCcRecord& rec : Peers.Cc.Received())
        if (rec.Identifier == "getData" || rec.Identifier == "getMail")
            order << rec.Identifier + (rec.Text.contains("emailRecv") ? " emailRecv" : "");
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.front(), "getData emailRecv");
    EXPECT_EQ(order.count("getData emailRecv"), 1);
}

// The reader's copy row (a redirect): the send button only for a valid address.
TEST_F(VazadMailList, ARedirectIsOfferedOnlyForAValidAddress)
{
    Mail.AddMail(5, MailWith(false));
    Start();
    Apply(std::vector{MailContact(5)}, ReadFunctions);
    TMailReadPanel* r = Reader();
    ASSERT_TRUE(r && waitFor([&] { return r->MimeLoaded(); }));
    r->CopyToButton()->setChecked(true);
    EXPECT_TRUE(r->CopyRow()->isVisibleTo(r));
    struct Row {
        const char* Typed;
        bool Valid;
    };
    for (const Row& c : {Row{"", false}, Row{"not an address", false}, Row{"boss@example.com", true}}) {
        r->CopyToEdit()->setText(QLatin1String(c.Typed));
        EXPECT_EQ(r->SendCopyButton()->isEnabled(), c.Valid) << c.Typed;
    }
}

} // namespace VazadMailListTestFile
