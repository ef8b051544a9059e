// The search frames and the entry frame as the agent meets them, offscreen, against the simulated
// application server over the real link: clicks and keys on the real widgets, the messages read
// from the information dialogs they open. The main window is a stand-in (no peer gives one): the
// dialogs need one shown.
#include "agent/gui/phonebook/PhonebookEntryAttributeFrame.h"
#include "agent/gui/phonebook/PhonebookSearchCriteriaFrame.h"
#include "agent/gui/phonebook/PhonebookSearchFrame.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookListU.h"
#include "agent/model/QxPhonebookSearchEntriesU.h"
#include "agent/model/tests/ModelFixture.h"
#include "gui/dialogs/InformationForm.h"
#include "agent/gui/phonebook/tests/StandInMainFrm.h"
#include "agent/gui/phonebook/tests/PhonebookTestSteps.h"
#include "gui/dialogs/QxMainFrmIntf.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// This file's own names, apart from those of the test files compiled with it.
namespace PhonebookFramesTestFile {

namespace {


class PhonebookFrames : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        Main.Window.show();
        SetMainFrm(&Main);
    }
    void TearDown() override
    {
        // Dialogs a failed test left open are deleted while the main window is still registered.
        // Otherwise the next test's Messages() could pick them up.
        CloseMessages();
        // Main is a member and dies with the fixture, so the registered pointer has to be taken
        // back here.
        SetMainFrm(nullptr);
        ModelFixture::TearDown();
    }
    static QStringList Messages() { return phonebooktest::Messages(); }
    static void CloseMessages() { phonebooktest::CloseMessages(); }
    // Opens a criterion and types its value. The click toggles the box, so a second call for the
    // same criterion would untick it; a test that needs another value sets edtValue directly.
    // Without Contains the radio buttons are left as the frame set them, which the filters below
    // show to be "begins with".
    static void Tick(TPhonebookSearchCriteriaFrm* C, const QString& Value, bool Contains = false)
    {
        // Clicked near the left edge, where the tick indicator is. The middle of a box wider than
        // its text can lie outside the area that reacts to the mouse.
        QTest::mouseClick(C->chCriteria, Qt::LeftButton, {}, QPoint(4, C->chCriteria->height() / 2));
        if (Contains)
            QTest::mouseClick(C->rbContains, Qt::LeftButton, {}, QPoint(4, C->rbContains->height() / 2));
        QTest::keyClicks(C->edtValue, Value);
    }

    StandInMainFrm Main;
};

// Each row ticks criteria in a frame of its own and compares the whole filter text, so the order
// of the parts, the doubled quotes and the brackets around an OR group are checked too.
TEST_F(PhonebookFrames, CriteriaBecomeOneFilter)
{
    // What names the row in a failure message, Set works the frame as a user would, and Filter is
    // the exact text expected from SearchString().
    struct Row {
        const char* What;
        std::function<void(TPhonebookSearchFrm&)> Set;
        const char* Filter;
    };
    const std::vector<Row> rows = {
        {"nothing ticked", [](TPhonebookSearchFrm&) {}, ""},
        {"surname contains Lee", [](TPhonebookSearchFrm& F) { Tick(F.SearchCriteriaSurName, QStringLiteral("Lee"), true); },
         "sn LIKE '%Lee%'"},
        {"organisation and surname begin",
         [](TPhonebookSearchFrm& F) {
             // Surname is ticked before organisation, yet the expected filter has "o" before "sn":
             // the order of the parts does not follow the order of the clicks.
             Tick(F.SearchCriteriaSurName, QStringLiteral("L"));
             Tick(F.SearchCriteriaOrg, QStringLiteral("Nord"));
         },
         "o LIKE 'Nord%' AND sn LIKE 'L%'"},
        {"an empty value counts", [](TPhonebookSearchFrm& F) { Tick(F.SearchCriteriaSurName, QString()); },
         "sn LIKE '%'"},
        {"an apostrophe is doubled", [](TPhonebookSearchFrm& F) { Tick(F.SearchCriteriaSurName, QStringLiteral("O'Brien")); },
         "sn LIKE 'O''Brien%'"},
        {"the telephone number stands for six",
         [](TPhonebookSearchFrm& F) { Tick(F.SearchCriteriaPhoneNumber, QStringLiteral("08")); },
         "(telephoneNumber LIKE '08%' OR mobile LIKE '08%' OR homePhone LIKE '08%' OR exchange LIKE '08%' OR "
         "facsimilePhoneNumber LIKE '08%' OR pager LIKE '08%')"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        // A new frame for every row, since ticks and values left by the row before would join the
        // next filter.
        TPhonebookSearchFrm frame;
        frame.show();
        r.Set(frame);
        EXPECT_EQ(frame.SearchString(), QString::fromUtf8(r.Filter));
    }
}

// Follows one criterion through open and closed by its height, the visibility of its edit and the
// focus, then checks how the search button's default state follows the focus.
TEST_F(PhonebookFrames, ACriterionOpensAndClosesWithItsTickBox)
{
    TPhonebookSearchFrm frame;
    frame.show();
    // A widget gets the keyboard focus only in the active window, and the focus checks below
    // depend on that.
    QApplication::setActiveWindow(&frame);
    TPhonebookSearchCriteriaFrm* c = frame.SearchCriteriaTitle;
    const int closed = c->height();
    int toggles = 0;
    // Counts a call only when the criterion passes itself, so the 2 expected at the end proves
    // both the number of calls and their argument.
    c->OnToggle = [&](TPhonebookSearchCriteriaFrm* Who) { toggles += Who == c; };
    EXPECT_FALSE(c->edtValue->isVisible());
    // Closed, the criterion is as high as its tick box plus the same margin above and below; y()
    // of the box is that margin.
    EXPECT_EQ(closed, 2 * c->chCriteria->y() + c->chCriteria->height());
    QTest::mouseClick(c->chCriteria, Qt::LeftButton, {}, QPoint(4, c->chCriteria->height() / 2));
    // The new height may come with a later layout pass, so the test lets events run until the
    // criterion has grown.
    ASSERT_TRUE(ixotest::waitFor([&] { return c->height() > closed; }));
    EXPECT_TRUE(c->edtValue->isVisible());
    EXPECT_TRUE(c->rbBeginsWith->hasFocus());
    // Open, the criterion ends one margin below the edit. QRect::bottom() is top + height - 1,
    // hence the + 1.
    EXPECT_EQ(c->height(), c->edtValue->geometry().bottom() + 1 + c->chCriteria->y());
    QTest::mouseClick(c->chCriteria, Qt::LeftButton, {}, QPoint(4, c->chCriteria->height() / 2));
    EXPECT_FALSE(c->edtValue->isVisible());
    EXPECT_EQ(toggles, 2);
    // "&Search" is the default button only while the focus is in the frame.
    EXPECT_TRUE(frame.btnSearch->isDefault());
    // A second window takes the activation and the focus away from the frame. The change of
    // default button is waited for, as focus changes arrive through events.
    QLineEdit outside;
    outside.show();
    QApplication::setActiveWindow(&outside);
    outside.setFocus();
    ASSERT_TRUE(ixotest::waitFor([&] { return !frame.btnSearch->isDefault(); }));
}

// Walks one frame through the search's outcomes in turn: no book, no criteria, no match, one
// match, too many matches and a server failure. The steps build on each other, as the chosen book
// and the ticked surname stay in force.
TEST_F(PhonebookFrames, SearchSaysWhatIsMissingAndShowsAtMostTwoHundred)
{
    TQxPhonebookList books(QString(), ptSystem);
    TPhonebookSearchFrm frame;
    frame.show();
    frame.AddBook(books.FindPhonebook(1));
    // Index -1 means no book is chosen, even though the box has one to offer.
    frame.cbPhonebookSearch->setCurrentIndex(-1);
    frame.btnSearch->click();
    // Messages() closes the dialogs it reads, so each check sees just what the latest click
    // brought up.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No address book has been entered.")});
    // A book name typed by hand is no book chosen.
    frame.cbPhonebookSearch->setCurrentIndex(-1);
    QTest::keyClicks(frame.cbPhonebookSearch->lineEdit(), QStringLiteral("Company"));
    frame.btnSearch->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No address book has been entered.")});
    frame.cbPhonebookSearch->setCurrentIndex(0);
    frame.btnSearch->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No search criteria have been entered.")});
    EXPECT_EQ(frame.SearchResultList(), nullptr);

    // A value that tries to end the pattern is only a value: it matches no name.
    Tick(frame.SearchCriteriaSurName, QStringLiteral("x' OR 'a'='a"), true);
    frame.btnSearch->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("The search gave no results.")});
    EXPECT_FALSE(frame.HasSearchResults());
    // Set directly, because another Tick would untick the surname. The criterion still stands on
    // "contains", and the apostrophe has to reach the server doubled for the one match to be
    // found.
    frame.SearchCriteriaSurName->edtValue->setText(QStringLiteral("O'Brien"));
    frame.btnSearch->click();
    EXPECT_EQ(Messages(), QStringList());
    ASSERT_TRUE(frame.HasSearchResults());
    EXPECT_EQ(frame.SearchResultList()->Count(), 1);

    // 201 found: 200 shown and the message.
    frame.SearchCriteriaSurName->edtValue->clear();
    // With the value emptied but the box still ticked, the surname pattern consists of wildcards
    // alone and so matches any surname.
    frame.btnSearch->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("It is not possible to view all search results.")});
    EXPECT_EQ(frame.SearchResultList()->Count(), 200);

    // A failure leaves no list.
    Fault(QStringLiteral("PhonebookSearchEntriesProvider"), QStringLiteral("Disk full"));
    // The list of 200 from the search before is still held at this point, so the null check below
    // proves that a failed search drops it.
    frame.btnSearch->click();
    const QStringList failed = Messages();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("The search was unsuccessful because: "))) << failed[0].toStdString();
    EXPECT_EQ(frame.SearchResultList(), nullptr);
}

// Covers call mode: which controls it locks, which number it preselects, how the number and its
// field are reported, and how the choice carries over from one entry to the next.
TEST_F(PhonebookFrames, CallModeChoosesANumberToDial)
{
    TPhonebookEntryAttributeFrm frame;
    frame.show();
    QApplication::setActiveWindow(&frame);
    frame.SetToCallFrom();
    EXPECT_TRUE(frame.edtCommonName->isReadOnly());
    EXPECT_FALSE(frame.memNotes->isEnabled());
    EXPECT_FALSE(frame.btnSelectPicture->isVisible());
    EXPECT_TRUE(frame.rbWork->isVisible());

    // An entry with a home number and nothing else to dial: the home button has to be chosen, and
    // the buttons without a number disabled.
    TQxPhonebookEntry desk(nullptr, 7, QString(), QString(), QString());
    desk.SetCommonName(QStringLiteral("Front desk"));
    desk.SetHomePhoneNo(QStringLiteral("12345"));
    frame.SetEntryValues(desk);
    EXPECT_TRUE(frame.rbHome->isChecked());
    for (QRadioButton* r : {frame.rbWork, frame.rbExchange, frame.rbMobile, frame.rbPager})
        EXPECT_FALSE(r->isEnabled()) << r->objectName().toStdString();
    EXPECT_FALSE(frame.edtWork->isEnabled());
    // The argument decides on the leading "=": false gives "=12345 [H] Front desk", true the same
    // text without it. The letter in brackets names the kind of number, the rest is the entry's
    // name.
    EXPECT_EQ(frame.GetSelectedPhoneNumber(false), QStringLiteral("=12345 [H] Front desk"));
    EXPECT_EQ(frame.GetSelectedPhoneNumber(true), QStringLiteral("12345 [H] Front desk"));
    EXPECT_EQ(frame.GetSelectedPhoneNumberField(), QStringLiteral("homePhone"));
    EXPECT_TRUE(frame.lblShortHome->font().bold());
    EXPECT_FALSE(frame.lblShortWork->font().bold());

    // The number chosen before a clear is chosen again when the next entry has it.
    TQxPhonebookEntry both(nullptr, 8, QStringLiteral("Ek"), QStringLiteral("Ida"), QString());
    both.SetTelephoneNo(QStringLiteral("111"));
    both.SetMobile(QStringLiteral("222"));
    frame.SetEntryValues(both);
    // A click on the label counts as choosing its number. Mobile is taken because work would be
    // the default here, so the later checks can tell a remembered choice from the default.
    QTest::mouseClick(frame.lblMobile, Qt::LeftButton);
    EXPECT_TRUE(frame.rbMobile->isChecked());
    frame.Clear();
    EXPECT_EQ(frame.GetSelectedPhoneNumber(true), QString());
    frame.SetEntryValues(both);
    EXPECT_TRUE(frame.rbMobile->isChecked());
    EXPECT_EQ(frame.GetSelectedPhoneNumber(true), QStringLiteral("222 [M] Ida Ek"));
    frame.Clear();
    // The remembered choice is still mobile, but this entry has just a work and an exchange
    // number, so the choice falls back to work.
    TQxPhonebookEntry workOnly(nullptr, 9, QStringLiteral("Mo"), QStringLiteral("Bo"), QString());
    workOnly.SetTelephoneNo(QStringLiteral("333"));
    workOnly.SetExchange(QStringLiteral("444"));
    frame.SetEntryValues(workOnly);
    EXPECT_TRUE(frame.rbWork->isChecked()) << "without a mobile number the first enabled one";
    EXPECT_EQ(frame.GetSelectedPhoneNumber(true), QStringLiteral("333 [W] Bo Mo"));
    // Entering a number's edit chooses it.
    QTest::mouseClick(frame.edtExchange, Qt::LeftButton);
    EXPECT_TRUE(frame.rbExchange->isChecked());
    // No window of the program shows call mode yet (the call dialog builds on this frame): with
    // IXO_PICTURES set, the frame as it stands is left there to be looked at.
    if (const QString pictures = qEnvironmentVariable("IXO_PICTURES"); !pictures.isEmpty()) {
        frame.resize(frame.sizeHint().expandedTo(QSize(420, 300)));
        EXPECT_TRUE(frame.grab().save(pictures + QStringLiteral("/call-mode-frame.png")));
    }
}

// Checks the editor's limits: characters filtered while typing, maximum lengths, and the size of a
// picture on both sides of its limit.
TEST_F(PhonebookFrames, TheEditorFiltersTypingAndLimitsThePicture)
{
    TPhonebookEntryAttributeFrm frame;
    frame.show();
    // The letter is dropped and the typing goes on, so "12a3" ends as "123"; plus sign, spaces and
    // brackets stay.
    QTest::keyClicks(frame.edtWork, QStringLiteral("+46 (8) 12a3"));
    EXPECT_EQ(frame.WorkPhone(), QStringLiteral("+46 (8) 123"));
    // Typed one key at a time, as a keyboard sends them (the test tool's own typing is ASCII only).
    for (const QChar c : QStringLiteral("Öst\u20acberg"))
        QTest::sendKeyEvent(QTest::Click, frame.edtSurname, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(frame.Surname(), QStringLiteral("Östberg")) << "a character outside the names' set is removed";
    EXPECT_EQ(frame.edtEmail->maxLength(), 80);
    EXPECT_EQ(frame.edtTitle->maxLength(), 64);

    ixotest::TempFolder folder;
    // Writes a file of Size bytes and returns its path. The QFile closes as the lambda returns, so
    // the content is on disk before the frame reads it.
    const auto file = [&](const char* Name, int Size) {
        QFile f(folder.path() + QLatin1Char('/') + QLatin1String(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(Size, 'x'));
        return f.fileName();
    };
    // One byte over the limit. The message counts in thousands and rounds up: 8001 bytes become 9
    // kB, while 8000 bytes are 8 kB and still accepted below.
    EXPECT_FALSE(frame.LoadPictureFile(file("big.jpg", 8001)));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("The picture is too big 9 kB, maximum size allowed is 8 kB.")});
    EXPECT_FALSE(frame.Photo().has_value());
    EXPECT_TRUE(frame.LoadPictureFile(file("ok.jpg", 8000)));
    EXPECT_EQ(Messages(), QStringList());
    ASSERT_TRUE(frame.Photo().has_value());
    EXPECT_EQ(frame.Photo()->size(), 8000);
    // A new entry after one with a photo has none until one is chosen.
    frame.Clear();
    EXPECT_FALSE(frame.Photo().has_value());
}

} // namespace

} // namespace PhonebookFramesTestFile
