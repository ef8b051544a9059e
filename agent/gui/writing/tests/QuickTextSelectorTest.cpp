// The quick texts of agent1 read from the simulated application server, evaluated, and put into
// an editor by the "#" selector and the quick-text window. The main window is a stand-in host:
// what it hands over (names, the active contact's data, the cache) has no peer of its own.
#include "agent/gui/writing/QuickTextEvalU.h"
#include "agent/gui/writing/QuickTextFormU.h"
#include "agent/gui/writing/QuickTextSelectorFormU.h"
#include "agent/gui/writing/WritingHostU.h"

#include "agent/model/QuickTextU.h"
#include "agent/model/tests/ModelFixture.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>

namespace {

class StandInHost : public IWritingHost {
public:
    QString AgentGivenName() const override { return QStringLiteral("Ada"); }
    QString AgentSurName() const override { return QStringLiteral("Berg"); }
    QString ActiveContactValue(const QString& Key) const override { return Contact.value(Key); }
    TQuickTextList* QuickTexts() override { return List.get(); }
    QString WritingCacheValue(const QString& S, const QString& N) const override { return Cache.value(S + '/' + N); }
    void PutWritingCacheValue(const QString& S, const QString& N, const QString& V) override { Cache[S + '/' + N] = V; }
    void DelWritingCache(const QString& S) override
    {
        for (auto it = Cache.begin(); it != Cache.end();)
            it = it.key().startsWith(S + '/') ? Cache.erase(it) : std::next(it);
    }
    QMap<QString, QString> Contact;
    QMap<QString, QString> Cache;
    std::unique_ptr<TQuickTextList> List;
};

class QuickTexts : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        Server.Db().Exec(QStringLiteral(
            "DELETE FROM quicktexts; DELETE FROM quicktext_macros;"
            "INSERT INTO quicktexts VALUES ('agent1', 'q1', 'thanks', 'Thank you ^, regards ^'),"
            " ('agent1', 'q2', 'Thx', 'Thanks!'), ('agent1', 'q3', 'abc', 'Price: 10\\^2 \\\\ ok\\'),"
            " ('agent1', 'q4', 'odd', '^ and ^'), ('agent1', 'q5', 'hello', 'Hello')"));
        Server.Db().Exec(QStringLiteral(
            "INSERT INTO quicktext_macros VALUES ('agent1', 'q1', 'customerName', 'udataKey', 1),"
            " ('agent1', 'q1', 'agentFirstName', 'builtinMacro', 2), ('agent1', 'q4', 'agentMiddleName', 'builtinMacro', 1),"
            " ('agent1', 'q4', 'x', 'gone', 2), ('agent1', 'qX', 'y', 'udataKey', 1)"));
        Host.List = TQuickTextList::CreateFromDb();
        SetWritingHost(&Host);
        Editor.resize(300, 100);
        Editor.show();
        Editor.setFocus();
    }
    void TearDown() override
    {
        SetWritingHost(nullptr);
        ModelFixture::TearDown();
    }
    const TQuickText& Text(const QString& Acronym) const
    {
        return *Host.List->QuickText(Host.List->IndexOf(Acronym));
    }
    void Type(const QString& Text)
    {
        for (QChar ch : Text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&Editor, &press);
        }
    }
    void Key(int K)
    {
        QKeyEvent press(QEvent::KeyPress, K, Qt::NoModifier);
        QApplication::sendEvent(&Editor, &press);
    }
    QStringList Shown() const
    {
        QStringList r;
        for (int i = 0; i < Selector.lbQTexts->count(); ++i)
            r << Selector.lbQTexts->item(i)->text();
        return r;
    }

    StandInHost Host;
    QPlainTextEdit Editor;
    TQTSelectForm Selector;
};

TEST_F(QuickTexts, MacrosAndEscapesAreFilledIn)
{
    ASSERT_EQ(Host.List->Count(), 5);
    // Without an active contact the place shows the macro's name in upper case.
    EXPECT_EQ(EvaluateQuickText(Text("thanks"), nullptr), "Thank you CUSTOMERNAME, regards Ada");
    Host.Contact[QStringLiteral("customerName")] = QStringLiteral("Anna Lind");
    EXPECT_EQ(EvaluateQuickText(Text("thanks"), nullptr), "Thank you Anna Lind, regards Ada");
    // "\^" and "\\" write the sign; a final lone backslash disappears.
    EXPECT_EQ(EvaluateQuickText(Text("abc"), nullptr), "Price: 10^2 \\ ok");
    // An unknown built-in and an unknown type give the name in upper case.
    EXPECT_EQ(EvaluateQuickText(Text("odd"), nullptr), "AGENTMIDDLENAME and X");
}

TEST_F(QuickTexts, HashPopsUpTheAcronymsAndEnterPutsTheTextInPlace)
{
    Selector.AssociateEditor(&Editor, nullptr);
    Type(QStringLiteral("Hi #"));
    ASSERT_TRUE(Selector.isVisible());
    EXPECT_EQ(Shown(), (QStringList{"Open list...", "abc", "hello", "odd", "thanks", "Thx"}));
    Type(QStringLiteral("th"));
    EXPECT_EQ(Selector.Filter(), "th");
    EXPECT_EQ(Shown(), (QStringList{"thanks", "Thx"}));
    // With the caret inside the letters the filter is the whole run.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Selector.isVisible());
    QTextCursor c = Editor.textCursor();
    c.setPosition(5);
    Editor.setTextCursor(c);
    Selector.CheckTrigger();
    EXPECT_EQ(Selector.Filter(), "th");
    c.movePosition(QTextCursor::End);
    Editor.setTextCursor(c);
    // Down picks the second; Enter replaces "#th" by its text, through the clipboard.
    Selector.CheckTrigger();
    Key(Qt::Key_Down);
    EXPECT_EQ(Selector.lbQTexts->currentItem()->text(), "Thx");
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor.toPlainText(), "Hi Thanks!");
    EXPECT_EQ(QApplication::clipboard()->text(), "Thanks!");
    EXPECT_FALSE(Selector.isVisible());

    // A "#" right after a letter triggers too; with nothing matching only "Open list..." is left.
    Type(QStringLiteral(" a#zz"));
    EXPECT_EQ(Shown(), QStringList{"Open list..."});
    // Leaving the editor lets it go.
    QWidget other;
    other.show();
    other.setFocus();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&Editor, &out);
    EXPECT_EQ(Selector.Editor(), nullptr);
    EXPECT_FALSE(Selector.isVisible());
}

TEST_F(QuickTexts, OpenListInsertsOrCancelsThroughTheWindow)
{
    Selector.AssociateEditor(&Editor, nullptr);
    Type(QStringLiteral("Re: #q"));
    ASSERT_EQ(Shown(), QStringList{"Open list..."});
    Key(Qt::Key_Return);
    TQuickTextFrm* w = Selector.QuickTextForm();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->btnInsert->isVisibleTo(w));
    EXPECT_FALSE(w->btnCopy->isVisibleTo(w));
    EXPECT_EQ(w->windowTitle(), "Quick texts");
    EXPECT_EQ(w->size(), QSize(600, 600));
    // Sorted by acronym, the first selected and previewed.
    EXPECT_EQ(w->cggQuickTextAcronyms->item(0)->text(), "abc");
    EXPECT_EQ(w->reQuickText->toPlainText(), "Price: 10^2 \\ ok");
    w->cggQuickTextAcronyms->setCurrentRow(1);
    EXPECT_EQ(w->reQuickText->toPlainText(), "Hello");
    w->btnInsert->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Editor.toPlainText(), "Re: Hello");
    EXPECT_EQ(Host.Cache.value("quickText/SizX"), "600");

    // Cancel takes the "#" and its letters away.
    Editor.setFocus();
    Selector.AssociateEditor(&Editor, nullptr);
    Type(QStringLiteral(" #zz"));
    Key(Qt::Key_Return);
    ASSERT_TRUE(Selector.QuickTextForm()->isVisible());
    Selector.QuickTextForm()->btnCancel->click();
    EXPECT_EQ(Editor.toPlainText(), "Re: Hello ");
}

} // namespace
