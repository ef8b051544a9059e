// Which editor a panel key gets, and how the editors treat the agent's typing and the program's
// text.
#include "agent/gui/contactdata/tests/ContactDataFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactDataEditorsTestFile {

namespace {

// Inside the parameterised test the bare name is this text, while c.LongLabel is the flag that
// selects it over the short "Colour".
const char* const LongLabel = "Customer's preferred call-back number during office hours";

// One row of the table: the key's settings first, then the editor they must give. Rows are filled
// by position, so a field added or moved here has to be added or moved in every row as well.
struct ChoiceCase {
    const char* Name;
    bool ValueSet;
    // Read only when ValueSet is true, since there is otherwise no set to empty.
    bool EmptiedByErrand;
    const char* Principle;
    int Rows;
    bool LongLabel;
    // What it gives.
    const char* ObjectName;
    int Height;
    bool ReadOnly;
    bool Events;
    // Stands for three results at once: the editor's missing mark, a mandatory count of 1 and the
    // panel's input-required signal.
    bool Marked;
    int ComboItems;  // -1: not a combo
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChoiceCase. A failure then shows the row's name instead of the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }

struct EditorChoice : ContactDataFixture, ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(EditorChoice, FollowsTheValueSetTheErrandsLimitsThePrincipleAndTheRows)
{
    const ChoiceCase& c = GetParam();
    if (c.ValueSet) {
        TValueSet& set = Main.Core.AddValueSet(QStringLiteral("Colour"), {{QStringLiteral("r"), QStringLiteral("Red")},
                                                                          {QStringLiteral("g"), QStringLiteral("Green")}});
        set.AddErrandSpecificValueSet(QStringLiteral("Claim"));
        if (c.EmptiedByErrand) {
            // Both values of the set are excepted for "Claim", the same errand that AddKeyEditor
            // gets below, so nothing is left to pick. The expected editor is then a read-only line
            // that is not marked, although the key is mandatory.
            set.SetExceptionForErrand(QStringLiteral("Claim"), QStringLiteral("r"));
            set.SetExceptionForErrand(QStringLiteral("Claim"), QStringLiteral("g"));
        }
    }
    auto key = TContactDataPanelKey::Create2(QStringLiteral("Colour"),
                                             QString::fromUtf8(c.LongLabel ? LongLabel : "Colour"),
                                             QString::fromUtf8(c.Principle), c.Rows);
    // The value starts empty, which is what makes a mandatory key count as missing. Key and item
    // are declared before the panel, so they are destroyed after it and its editors never outlive
    // what they are bound to.
    TQxContactData item(QString(), QStringLiteral("Colour"), true, key->GuiDescription(), nullptr);
    TUdataFrm panel(nullptr);
    // Index 4 comes back as the suffix of the object name, as in "comboFrm4". Top 10 is not zero,
    // so the result shows that it is added: 10 + 25 = 35 for a one-line editor.
    const int bottom = panel.AddKeyEditor(key.get(), &item, QStringLiteral("Claim"), 10, 4);
    ASSERT_EQ(panel.Editors().size(), 1);
    TBaseControlFrm* editor = panel.Editors().first();
    // Enabled first, so that a field still read-only below is so because of its key and not
    // because the panel is disabled.
    panel.SetEditorsEnabled(true);

    EXPECT_EQ(editor->objectName(), QString::fromUtf8(c.ObjectName));
    EXPECT_EQ(editor->height(), c.Height);
    EXPECT_EQ(bottom, 10 + c.Height);
    EXPECT_FALSE(editor->Label()->text().isEmpty());
    EXPECT_EQ(bool(editor->OnChange), c.Events);
    EXPECT_EQ(editor->MissingData(), c.Marked);
    EXPECT_EQ(panel.NumMandatory(), c.Marked ? 1 : 0);
    EXPECT_EQ(bool(panel.Signals() & SignalBit(tsInputRequired)), c.Marked);
    if (auto* combo = qobject_cast<TComboFrm*>(editor)) {
        ASSERT_EQ(combo->ComboBox1->count(), c.ComboItems);
        // Three entries are an empty one plus Red and Green, as for the optional key; the
        // mandatory key offers just the two colours.
        EXPECT_EQ(combo->EmptyAdded(), combo->ComboBox1->count() == 3);
        EXPECT_EQ(combo->ComboBox1->itemText(combo->ComboBox1->count() - 1), QStringLiteral("Green"));
    } else {
        EXPECT_EQ(c.ComboItems, -1);
        // Line edit and plain text edit share no editor base class with a read-only getter, so the
        // field is found by type and asked through the Qt property both have.
        QWidget* ed = editor->findChild<QLineEdit*>();
        if (!ed)
            ed = editor->findChild<QPlainTextEdit*>();
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->property("readOnly").toBool(), c.ReadOnly);
    }
}

// "Optional" with a capital O is not taken as "optional": that editor stays read-only and has no
// change handler. One row with the long label already gives a memo, 52 high against 67 for three
// rows. The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorChoice,
    ::testing::Values(
        ChoiceCase{"PickList", true, false, "optional", 1, false, "comboFrm4", 25, false, true, false, 3},
        ChoiceCase{"MandatoryPickList", true, false, "mandatory", 1, false, "comboFrm4", 25, false, true, true, 2},
        ChoiceCase{"EmptiedByErrand", true, true, "mandatory", 1, false, "editFrm4", 25, true, false, false, -1},
        ChoiceCase{"LongLabel", false, false, "optional", 1, true, "memoFrm4", 52, false, true, false, -1},
        ChoiceCase{"OddPrincipleText", false, false, "Optional", 3, false, "memoFrm4", 67, true, false, false, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

using Editors = ContactDataFixture;

TEST_F(Editors, OnlyTheAgentsEditsRaiseOnChange)
{
    TQxContactData item(QStringLiteral("old"), QStringLiteral("Notes"), true, QStringLiteral("Notes"), nullptr);
    int changes = 0;
    auto count = [&changes](TBaseControlFrm*) { ++changes; };

    TEditFrm edit(nullptr);
    TMemoFrm memo(nullptr);
    // The casts give both list elements one type, without which the braced list could not be
    // deduced.
    for (TBaseControlFrm* f : {static_cast<TBaseControlFrm*>(&edit), static_cast<TBaseControlFrm*>(&memo)}) {
        // Set before any text goes in, so a change raised by the binding or by the program's text
        // would be counted too.
        f->OnChange = count;
        f->SetContactDataItem(&item);
        f->SetContactData();
        f->SetEnabled(true);
        f->SetEditorValue(QStringLiteral("set by the program"));
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(item.IsSaved());
    QTest::keyClicks(edit.Edit1, QStringLiteral("x"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(item.IsChanged());
    QTest::keyClicks(memo.Memo1, QStringLiteral("y"));
    EXPECT_EQ(changes, 2);
}

TEST_F(Editors, TheMemoCutsTypingAtItsLimitByHand)
{
    TQxContactData item(QString(), QStringLiteral("Notes"), true, QStringLiteral("Notes"), nullptr);
    TMemoFrm memo(nullptr);
    memo.SetContactDataItem(&item);
    memo.SetContactData();
    memo.SetEnabled(true);
    memo.SetMaxData(5);
    memo.SetEditorValue(QStringLiteral("abcdefgh"));
    EXPECT_EQ(memo.EditorValue(), QStringLiteral("abcde")) << "program text is cut too";
    memo.SetEditorValue(QStringLiteral("abc"));
    // Typing goes in at the cursor, so it is moved behind "abc" first. X and Y then fill the limit
    // of 5 and Z is dropped.
    memo.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo.Memo1, QStringLiteral("XYZ"));
    EXPECT_EQ(memo.EditorValue(), QStringLiteral("abcXY"));
    EXPECT_EQ(item.Value(), QStringLiteral("abcXY"));
    EXPECT_EQ(TEditFrm(nullptr).Edit1->maxLength(), 512);
}

TEST_F(Editors, APickListValueNotAmongItsItemsIsAddedAndSelectedAndEmptySelectsNothing)
{
    TComboFrm combo(nullptr);
    combo.ComboBox1->addItems({QStringLiteral("Red"), QStringLiteral("Green")});
    combo.SetEditorValue(QStringLiteral("Purple"));
    EXPECT_EQ(combo.ComboBox1->count(), 3);
    EXPECT_EQ(combo.ComboBox1->currentText(), QStringLiteral("Purple"));
    combo.SetEditorValue(QStringLiteral("Red"));
    EXPECT_EQ(combo.ComboBox1->currentIndex(), 0);
    // Clears the selection only: the added "Purple" stays, and no empty entry joins the three
    // items.
    combo.SetEditorValue(QString());
    EXPECT_EQ(combo.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(combo.ComboBox1->count(), 3);
}

TEST_F(Editors, AMissingValueIsColouredAndAReadOnlyEditorGreyed)
{
    TQxContactData item(QString(), QStringLiteral("Id"), false, QStringLiteral("Id"), nullptr);
    TEditFrm edit(nullptr);
    edit.SetEntryPrinciple(epMandatory);
    edit.SetContactDataItem(&item);
    edit.SetContactData();
    edit.SetEnabled(true);
    edit.MarkMissingData(true);
    EXPECT_EQ(edit.Edit1->palette().color(QPalette::Base), TBaseControlFrm::MissingColour());
    edit.MarkMissingData(false);
    // Compared with the frame's own palette rather than a fixed colour, so the check holds under
    // any style or theme.
    EXPECT_EQ(edit.Edit1->palette().color(QPalette::Base), edit.palette().color(QPalette::Base));
    edit.SetEnabled(false);
    EXPECT_TRUE(edit.Edit1->isReadOnly());
    EXPECT_EQ(edit.Edit1->palette().color(QPalette::Base), edit.palette().color(QPalette::Button));
}

} // namespace

// A screen reader reads each editor by its label: the label is the editor's buddy, and an "&" in
// the key's name is read and shown as written, no mnemonic.
TEST_F(Editors, EachEditorIsLabelledByTheKeysNameAsWritten)
{
    TQxContactData item(QString(), QStringLiteral("Terms"), true, QStringLiteral("Terms & conditions"), nullptr);
    TEditFrm edit(nullptr);
    TMemoFrm memo(nullptr);
    TComboFrm combo(nullptr);
    const std::pair<TBaseControlFrm*, QWidget*> frames[] = {{&edit, edit.Edit1}, {&memo, memo.Memo1},
                                                            {&combo, combo.ComboBox1}};
    for (const auto& [f, field] : frames) {
        f->SetContactDataItem(&item);
        f->SetContactData();
        EXPECT_EQ(f->Label()->buddy(), field);
        // A label with a buddy takes a single "&" as the mark of a shortcut key, so the label's
        // text must carry it escaped. An unescaped one would give a mnemonic here.
        EXPECT_TRUE(QKeySequence::mnemonic(f->Label()->text()).isEmpty()) << f->Label()->text().toStdString();
        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(editor);
        // Each relation is a pair of the related interface and its kind; exactly one label must
        // point at the field, and its accessible name shows the "&" once.
        const auto labels = editor->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), QStringLiteral("Terms & conditions"));
    }
}

} // namespace ContactDataEditorsTestFile
