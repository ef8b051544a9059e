// Messages to persons through the real panel against the simulated server: which media a marking
// or a selection offers and the hints of who cannot be reached, an instant message to an agent
// and to a "marvin" person, SMS limits, and a mail to several persons (its MIME text delivered as
// large data before "sendMail"; a second mail waits for the first).
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcWaitingListModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderMessagesTestFile {

namespace
{

class UniFinderMessages : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        Settings[QStringLiteral("uf_email_adr")] = QStringLiteral("desk@example.com");
        Settings[QStringLiteral("uf_email_subj")] = QStringLiteral("From the desk");
        MailSenders << QStringLiteral("sales@example.com") << QStringLiteral("desk@example.com");
        FinderPanelOnServer::SetUp();
        auto person = [](const QString& Source, const QString& Id, const QString& Given,
                         std::map<QString, QString> More) {
            ccsim::TCcPerson p{Source, Id, QString(), QString(), {}, {}, {}, {}};
            p.Attributes = std::move(More);
            p.Attributes[QStringLiteral("givenName")] = Given;
            p.Attributes[QStringLiteral("sn")] = QStringLiteral("Isaksson");
            return p;
        };
        Directory.AddPerson(person(QStringLiteral("agent"), QStringLiteral("agent7"), QStringLiteral("Ivar"),
                                   {{QStringLiteral("isRegistered"), QStringLiteral("1")},
                                    {QStringLiteral("agentStatus"), QStringLiteral("ready")},
                                    {QStringLiteral("messageAddress"), QStringLiteral("agent7")},
                                    {QStringLiteral("mobile"), QStringLiteral("0707; 0708")},
                                    {QStringLiteral("mail"), QStringLiteral("ivar@example.com")}}));
        Directory.AddPerson(person(QStringLiteral("marvin"), QStringLiteral("m1101"), QStringLiteral("Jonna"),
                                   {{QStringLiteral("messageAddress"), QStringLiteral("jonna@marvin")},
                                    {QStringLiteral("mobile"), QStringLiteral("0702")},
                                    {QStringLiteral("mail"), QStringLiteral("jonna@example.com")}}));
        Directory.AddPerson(person(QStringLiteral("marvin"), QStringLiteral("m1102"), QStringLiteral("Kalle"), {}));
        Search(QStringLiteral("Isaksson"));
        ASSERT_EQ(RowKeys().size(), 3) << RowKeys().join(QLatin1Char(',')).toStdString();
    }
    int Row(const QString& Key) const { return int(RowKeys().indexOf(Key)) + 1; }
    // Marks one row, or a range of rows, as a click and a shift-click would.
    void Select(int First, int Last = -1)
    {
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(First);
        if (Last > First)
            Panel->qxgPersons->Grid->SetSelection(
                TGridRect{1, First, Panel->qxgPersons->Grid->ColCount() - 1, Last});
        Panel->ResultSelectionChanged();
    }
    // The memo takes the focus (its placeholder goes) and the text.
    void Type(const QString& Text)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(Panel->memMsg, &in);
        Panel->memMsg->setPlainText(Text);
    }
    // The server's "sendSms" requests as it reads them.
    ccsim::TCcContactModel Model{Server};
    ccsim::TCcWaitingLists Lists{Server, Model};
    // The texts of the server's requests of that kind since Mark.
    QStringList TextsSince(std::size_t Mark, const QString& Identifier) const
    {
        QStringList out;
        const auto all = Server.Received();
        for (std::size_t i = Mark; i < all.size(); ++i)
            if (all[i].Identifier == Identifier)
                out << all[i].Text;
        return out;
    }
};

TEST_F(UniFinderMessages, TheMediaOfAMarkingAndOfASelection)
{
    // Without a text nothing can be sent; the memo shows the placeholder.
    Select(Row(QStringLiteral("5|m1101")));
    EXPECT_TRUE(Panel->MessagePlaceholderShown());
    EXPECT_TRUE(Panel->chAsIM->isEnabled()) << "one marked marvin person is reachable without OCS";
    EXPECT_TRUE(Panel->chAsSms->isEnabled());
    EXPECT_TRUE(Panel->chAsMail->isEnabled());
    Panel->chAsIM->setChecked(true);
    Panel->UpdateSendState();
    EXPECT_FALSE(Panel->btnSend->isEnabled());
    Type(QStringLiteral("hello"));
    EXPECT_TRUE(Panel->btnSend->isEnabled());
    // What is typed shows in the text's own colour and upright, not in the placeholder's grey.
    EXPECT_EQ(Panel->memMsg->palette().color(QPalette::Text), Panel->palette().color(QPalette::Text));
    EXPECT_FALSE(Panel->memMsg->font().italic());

    Select(Row(QStringLiteral("5|m1102")));
    EXPECT_FALSE(Panel->chAsIM->isEnabled());
    EXPECT_FALSE(Panel->chAsSms->isEnabled());
    EXPECT_FALSE(Panel->chAsMail->isEnabled());
    EXPECT_FALSE(Panel->memMsg->isEnabled());

    // Both marvin persons selected: no directory person takes a message in a selection.
    const int a = Row(QStringLiteral("5|m1101")), b = Row(QStringLiteral("5|m1102"));
    Select(std::min(a, b), std::max(a, b));
    ASSERT_EQ(Panel->SelectedPersons().size(), 2);
    EXPECT_FALSE(Panel->chAsIM->isEnabled());
    EXPECT_EQ(Panel->imgIMInfo->toolTip(), QStringLiteral("None of the selected persons can receive messages"));
    EXPECT_TRUE(Panel->chAsSms->isEnabled());
    Panel->chAsSms->setChecked(true);
    Panel->chAsMail->setChecked(true);
    Type(QStringLiteral("x"));
    EXPECT_EQ(Panel->imgSmsInfo->toolTip(), QStringLiteral("Sms cannot be sent to:\n\rKalle Isaksson"));
    EXPECT_FALSE(Panel->imgSmsInfo->isHidden());
    EXPECT_EQ(Panel->imgMailInfo->toolTip(), QStringLiteral("Emails cannot be sent to:\n\rKalle Isaksson"));
    // The SMS hint: two parts from 161 characters; beyond 1000 the truncation first.
    Type(QString(161, QLatin1Char('a')));
    EXPECT_TRUE(Panel->imgSmsInfo->toolTip().startsWith(QStringLiteral("The message will be sent as 2 separate sms.")))
        << Panel->imgSmsInfo->toolTip().toStdString();
    Type(QString(1200, QLatin1Char('a')));
    EXPECT_TRUE(Panel->imgSmsInfo->toolTip().startsWith(
        QStringLiteral("The message was too long and is truncated to 1000 characters.\n\rThe message will be sent "
                       "as 7 separate sms.")))
        << Panel->imgSmsInfo->toolTip().toStdString();
}

TEST_F(UniFinderMessages, ThePasteActionWorksOnlyWhileTheMemoHasTheFocus)
{
    int pastes = 0;
    QObject::connect(Panel->actPaste, &QAction::triggered, [&] { ++pastes; });
    EXPECT_TRUE(Panel->EditActionsSuspended());
    EXPECT_FALSE(Panel->actPaste->isEnabled());
    EXPECT_EQ(Panel->actPaste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    QWidget other;
    auto* elsewhere = new QLineEdit(&other);
    other.show();
    Panel->resize(900, 700);
    Panel->show();
    Panel->activateWindow();
    QApplication::setActiveWindow(Panel);
    Select(Row(QStringLiteral("1|agent7")));
    ASSERT_TRUE(Panel->memMsg->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("from the clipboard"));

    // The search box and the grid paste nothing through the action.
    Panel->sbfFind->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->sbfFind->hasFocus(); }));
    EXPECT_TRUE(Panel->EditActionsSuspended());
    Panel->qxgPersons->Grid->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->qxgPersons->Grid->hasFocus(); }));
    QTest::keyClick(Panel->qxgPersons->Grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes, 0);

    // The memo with the focus: Ctrl+V is the action's, into the memo.
    Panel->memMsg->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->memMsg->hasFocus(); }));
    EXPECT_FALSE(Panel->EditActionsSuspended());
    EXPECT_TRUE(Panel->actPaste->isEnabled());
    QTest::keyClick(Panel->memMsg, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes, 1);
    EXPECT_EQ(Panel->memMsg->toPlainText(), QStringLiteral("from the clipboard"));

    // Leaving the memo for the grid, and leaving the panel, suspend it again.
    Panel->qxgPersons->Grid->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->qxgPersons->Grid->hasFocus(); }));
    EXPECT_TRUE(Panel->EditActionsSuspended());
    QTest::keyClick(Panel->qxgPersons->Grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes, 1);
    Panel->memMsg->setFocus();
    ASSERT_TRUE(waitFor([&] { return !Panel->EditActionsSuspended(); }));
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    elsewhere->setFocus();
    ASSERT_TRUE(waitFor([&] { return elsewhere->hasFocus(); }));
    EXPECT_TRUE(Panel->EditActionsSuspended());
    EXPECT_FALSE(Panel->actPaste->isEnabled());
}

TEST_F(UniFinderMessages, InstantMessagesAndSms)
{
    const auto mark = Server.Received().size();
    Select(Row(QStringLiteral("1|agent7")));
    ASSERT_TRUE(Panel->chAsIM->isEnabled());
    Panel->chAsIM->setChecked(true);
    Panel->chAsSms->setChecked(true);
    Type(QString(1200, QLatin1Char('b')));
    Panel->btnSend->click();
    ASSERT_TRUE(waitFor([&] { return TextsSince(mark, QStringLiteral("sendSms")).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return TextsSince(mark, QStringLiteral("message")).size() == 1; }));
    const QString im = TextsSince(mark, QStringLiteral("message"))[0];
    EXPECT_TRUE(im.contains(QStringLiteral("agent7"))) << im.toStdString();
    EXPECT_TRUE(im.contains(QStringLiteral("confirmWhenRead=true"))) << im.toStdString();
    EXPECT_EQ(W.J.With(QStringLiteral("user: Conversation agent9|agent7")).size(), 1u);
    // The SMS goes to the whole field with the first 1000 characters (the wire wraps long texts).
    QString sms = TextsSince(mark, QStringLiteral("sendSms"))[0];
    sms.remove(QStringLiteral("=\r\n"));
    EXPECT_TRUE(sms.contains(QStringLiteral("\"0707; 0708\""))) << sms.left(300).toStdString();
    EXPECT_TRUE(sms.contains(QString(1000, QLatin1Char('b'))));
    EXPECT_FALSE(sms.contains(QString(1001, QLatin1Char('b'))));
    // After sending the memo is empty again.
    EXPECT_TRUE(Panel->MessagePlaceholderShown() || Panel->memMsg->toPlainText().isEmpty());

    // A marvin person: its message address and source.
    Select(Row(QStringLiteral("5|m1101")));
    Panel->chAsSms->setChecked(false);
    Panel->chAsIM->setChecked(true);
    Type(QStringLiteral("hej"));
    Panel->btnSend->click();
    ASSERT_TRUE(waitFor([&] { return TextsSince(mark, QStringLiteral("message")).size() == 2; }));
    const QString marvin = TextsSince(mark, QStringLiteral("message"))[1];
    EXPECT_TRUE(marvin.contains(QStringLiteral("marvin"))) << marvin.toStdString();
    EXPECT_TRUE(marvin.contains(QStringLiteral("jonna@marvin"))) << marvin.toStdString();
    EXPECT_TRUE(marvin.contains(QStringLiteral("confirmWhenRead=false"))) << marvin.toStdString();
}

// A number typed in the search box with nobody marked: "Sms" sends the memo to that number, cut
// to 1,000 characters as the hint says, never inside a character: an emoji across the limit goes
// whole or not at all (half of it would reach the phone as "?").
TEST_F(UniFinderMessages, AnSmsToATypedNumberIsCutAsTheHintSays)
{
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char* Name;
        QString Typed;
        QString Sent;
    };
    const Case cases[] = {
        {"letters", QString(1200, QLatin1Char('c')), QString(1000, QLatin1Char('c'))},
        {"an emoji across the limit", QString(999, QLatin1Char('c')) + emoji + QString(200, QLatin1Char('c')),
         QString(999, QLatin1Char('c'))},
        {"an emoji within it", QString(998, QLatin1Char('c')) + emoji + QString(200, QLatin1Char('c')),
         QString(998, QLatin1Char('c')) + emoji},
    };
    Panel->sbfFind->setText(QStringLiteral("070 123 45"));
    ASSERT_EQ(Panel->QuickAction(), qaDialNr);
    ASSERT_EQ(Panel->MarkedPerson(), nullptr);
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Panel->chAsSms->isEnabled());
        Panel->chAsSms->setChecked(true);
        Type(c.Typed);
        EXPECT_TRUE(Panel->imgSmsInfo->toolTip().startsWith(
            QStringLiteral("The message was too long and is truncated to 1000 characters.")))
            << Panel->imgSmsInfo->toolTip().toStdString();
        ASSERT_TRUE(Panel->btnSend->isEnabled());
        Panel->btnSend->click();
        ASSERT_TRUE(waitFor([&] { return Lists.Sms().size() == sent + 1; }));
        const ccsim::TCcSms sms = Lists.Sms().back();
        EXPECT_EQ(sms.DestAddress, QStringLiteral("07012345"));
        EXPECT_EQ(sms.Text, c.Sent);
        ++sent;
    }
}

TEST_F(UniFinderMessages, OneMailToEveryReachablePersonAfterItsData)
{
    ccsim::TCcLargeData data(Server);
    const auto mark = Server.Received().size();
    Select(1, 3);
    ASSERT_EQ(Panel->SelectedPersons().size(), 3);
    ASSERT_TRUE(Panel->chAsMail->isEnabled());
    Panel->chAsIM->setChecked(false);
    Panel->chAsSms->setChecked(false);
    Panel->chAsMail->setChecked(true);
    Type(QStringLiteral("Hälsningar åäö"));
    Panel->btnSend->click();
    // While the transfer runs a second mail cannot be sent.
    EXPECT_FALSE(Panel->chAsMail->isEnabled());
    ASSERT_TRUE(waitFor([&] { return TextsSince(mark, QStringLiteral("sendMail")).size() == 1; }));
    bool complete = false;
    const QString mime = data.DeliveredById(Panel->Caption(), QStringLiteral("emailSend"), &complete);
    EXPECT_TRUE(complete) << TextsSince(mark, QStringLiteral("deliverData")).join(QLatin1Char('|')).left(600).toStdString();
    // "sendMail" follows the data.
    const auto all = Server.Received();
    std::size_t lastData = 0, sendMail = 0;
    for (std::size_t i = mark; i < all.size(); ++i) {
        if (all[i].Identifier == QLatin1StringView("deliverData"))
            lastData = i;
        if (all[i].Identifier == QLatin1StringView("sendMail"))
            sendMail = i;
    }
    EXPECT_GT(sendMail, lastData);
    const QString req = TextsSince(mark, QStringLiteral("sendMail"))[0];
    EXPECT_TRUE(req.contains(QStringLiteral("ivar@example.com"))) << req.toStdString();
    EXPECT_TRUE(req.contains(QStringLiteral("jonna@example.com"))) << req.toStdString();
    EXPECT_FALSE(req.contains(QStringLiteral("contactId"))) << req.toStdString();
    EXPECT_TRUE(req.contains(QStringLiteral("desk@example.com"))) << req.toStdString();
    // The MIME text: plain UTF-8 text, quoted-printable, the sender as reply address.
    EXPECT_TRUE(mime.contains(QStringLiteral("X-Mailer: "))) << mime.toStdString();
    EXPECT_TRUE(mime.contains(QStringLiteral("Subject: From the desk"))) << mime.toStdString();
    EXPECT_TRUE(mime.contains(QStringLiteral("Reply-To: desk@example.com"))) << mime.toStdString();
    EXPECT_TRUE(mime.contains(QStringLiteral("text/plain; charset=utf-8"))) << mime.toStdString();
    EXPECT_TRUE(mime.contains(QStringLiteral("quoted-printable"))) << mime.toStdString();
    EXPECT_TRUE(mime.contains(QStringLiteral("=C3=A5=C3=A4=C3=B6"))) << mime.toStdString();
    // The transfer over, mail can be sent again.
    EXPECT_TRUE(waitFor([&] { return Panel->chAsMail->isEnabled(); }));
}

TEST_F(UniFinderMessages, TheGridMenusSmsItemOffersTheMarkedObjectsNumbers)
{
    QStringList written;
    Panel->SetOnWriteSms([&written](const QString& Numbers) { written << Numbers; });
    const auto popup = [this] {
        Panel->qxgPersons->OnMenuPopup(Panel->qxgPersons);
        QStringList items;
        for (QAction* a : Panel->miSms->actions())
            items << a->text();
        return items;
    };
    // A directory person's one number.
    Select(Row(QStringLiteral("5|m1101")));
    EXPECT_EQ(popup(), QStringList{QStringLiteral("0702")});
    EXPECT_TRUE(Panel->miSms->menuAction()->isEnabled());
    Panel->miSms->actions()[0]->trigger();
    EXPECT_EQ(written, QStringList{QStringLiteral("0702")});
    // A registered agent: its agent name is listed among its numbers but is none; each of its
    // mobile numbers is an item.
    Select(Row(QStringLiteral("1|agent7")));
    EXPECT_EQ(popup(), (QStringList{QStringLiteral("0707"), QStringLiteral("0708")}));
    EXPECT_TRUE(Panel->miSms->menuAction()->isEnabled());
    // Nobody's number: nothing to offer.
    Select(Row(QStringLiteral("5|m1102")));
    EXPECT_TRUE(popup().isEmpty());
    EXPECT_FALSE(Panel->miSms->menuAction()->isEnabled());
}

} // namespace

} // namespace UniFinderMessagesTestFile
