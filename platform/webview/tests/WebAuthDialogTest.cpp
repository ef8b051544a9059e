// HTTP authentication in the browser against the simulated intranet: the site's request opens our
// dialog (host and realm shown, the password field hidden); cancelling shows the site's refusal,
// the right answer reaches the site as its Basic credentials and no dialog stays behind.
#include "platform/webview/WebBrowserU.h"
#include "sim/web/SimWebServer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace WebAuthDialogTestFile {

namespace {

// Answers the next dialog that shows: the user and password, or Cancel when User is empty.
class TAnswerer : public QObject {
public:
    QString User;
    QString Password;
    QStringList Prompts;
    QList<QLineEdit::EchoMode> Echo;
    TAnswerer()
    {
        // The dialog runs its own loop inside the engine's signal, so the answer comes from a timer.
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<TWebAuthDialog*>(w);
                if (!d || !d->isVisible())
                    continue;
                Prompts << d->Prompt()->text();
                Echo << d->PasswordEdit()->echoMode();
                if (User.isEmpty()) {
                    d->reject();
                } else {
                    d->UserEdit()->setText(User);
                    d->PasswordEdit()->setText(Password);
                    d->accept();
                }
            }
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
};

TEST(WebAuthDialog, AsksAndAnswersTheSite)
{
    // The engine's sandbox cannot run as root (CI runs as root); read when the engine starts.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    simweb::TSimWebServer web;
    ASSERT_TRUE(web.Start());
    TMyWebBrowser view(nullptr);
    view.resize(400, 300);
    view.show();
    TAnswerer answer;
    const QString path = QStringLiteral("/private.html");
    const auto done = [&] { return !view.page()->isLoading() && view.url().path() == path; };

    // Cancelled: the site's refusal, no credentials sent.
    ASSERT_TRUE(view.Navigate(QUrl(web.Url(path)), {}, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Prompts.size() == 1 && done(); }, 60000));
    EXPECT_EQ(answer.Prompts[0], QStringLiteral("127.0.0.1 asks for a user name and password.\nThe site says: \"Intranet\""));
    EXPECT_EQ(answer.Echo[0], QLineEdit::Password);
    for (const simweb::TRequest& r : web.RequestsTo(path))
        EXPECT_FALSE(r.Headers.contains(QStringLiteral("authorization")));

    // Answered: the site gets the Basic credentials and shows its page.
    answer.User = QStringLiteral("agent1");
    answer.Password = QStringLiteral("p&w:1");
    ASSERT_TRUE(view.Navigate(QUrl(web.Url(path)), {}, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Prompts.size() == 2 && done() && view.title() == "Private"; }, 60000));
    const QList<simweb::TRequest> sent = web.RequestsTo(path);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last().Headers.value(QStringLiteral("authorization")),
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("agent1:p&w:1").toBase64()));
    // The site saw only the page's requests (no icon fetched by the engine).
    for (const simweb::TRequest& r : web.Requests())
        EXPECT_EQ(r.Path, path);
    // No dialog is left holding the password.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TWebAuthDialog*>(w));
}

} // namespace

} // namespace WebAuthDialogTestFile
