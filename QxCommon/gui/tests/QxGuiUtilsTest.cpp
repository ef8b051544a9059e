/*
 * Checks the helpers around Qt widgets: scaling and layout, changing controls without firing their
 * signals, filtering typed text, finding the object behind a selected item, measuring and drawing
 * text, focus and pending input. Most tests work on widgets that are never shown and read the
 * resulting state straight back. The focus test needs a shown, active window, and the
 * pending-character test needs the event loop to run, since its effect appears only when queued
 * events are delivered.
 */
#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// This file's own names, apart from those of the test files compiled with it.
namespace QxGuiUtilsTestFile {

namespace {

// A class of its own for the typed look-ups to return, next to the ones that return a plain
// TObject.
class TItem : public TObject {
public:
    explicit TItem(QString Name) : FName(std::move(Name)) {}
    QString ClassName() const override { return QStringLiteral("TItem"); }
    QString FName;
};

// QVariant remembers the exact pointer type, so the object is stored as TObject* whatever its
// class. The variant does not own it: the object must outlive its use through the item.
QVariant Attach(TObject* Object)
{
    return QVariant::fromValue<TObject*>(Object);
}

} // namespace

TEST(QxGuiUtils, DpiScalingAndRectCentre)
{
    EXPECT_EQ(ScaleFrom96Dpi(96), ScreenDpi());
    EXPECT_EQ(ScaleFrom96Dpi(0), 0);

    QWidget form;
    EXPECT_EQ(ScaleToFormDpi(120, &form), 120); // not a scaled form
    form.setProperty("Scaled", true);
    // A form designed at twice the screen's DPI halves its measures: 120 becomes 60. Without the
    // "Scaled" property the value passes through unchanged.
    form.setProperty("PixelsPerInch", ScreenDpi() * 2);
    EXPECT_EQ(ScaleToFormDpi(120, &form), 60);
    EXPECT_EQ(ScaleToFormDpi(3, &form), 2); // 1.5 rounds away from zero

    // The centre is taken with the right and bottom edges exclusive, so 10 × 20 gives (5, 10)
    // where QRect::center() would give (4, 9). Negative halves go towards zero: (-3 + 0) / 2 = -1.
    EXPECT_EQ(RectCenter(QRect(-3, -3, 3, 3)), QPoint(-1, -1));
    EXPECT_EQ(RectCenter(QRect(0, 0, 10, 20)), QPoint(5, 10));
    EXPECT_EQ(RectCenter(QRect(1, 1, 2, 2)), QPoint(2, 2));
}

// The parent is never shown, so none of the children is visible in Qt's sense; what counts is
// whether a control was itself hidden.
TEST(QxGuiUtils, ArrangeControlsSkipsHiddenOnes)
{
    QWidget parent;
    QWidget a(&parent), b(&parent), c(&parent);
    a.setGeometry(7, 5, 50, 20);
    b.setGeometry(0, 0, 60, 30);
    c.setGeometry(3, 0, 70, 40);
    b.hide();

    // True stacks downwards and keeps each x: the second visible control lands at y = 5 + 20 = 25.
    // False below lines up to the right and keeps each y: x = 7 + 50 = 57.
    ArrangeControls({&a, &b, &c}, true);
    EXPECT_EQ(a.geometry(), QRect(7, 5, 50, 20));
    EXPECT_EQ(c.geometry(), QRect(3, 25, 70, 40)); // right below the first
    EXPECT_EQ(b.pos(), QPoint(0, 0));

    ArrangeControls({&a, &b, &c}, false);
    EXPECT_EQ(c.pos(), QPoint(57, 25));

    // The stack starts at the first control even when that one is hidden.
    a.hide();
    b.show();
    ArrangeControls({&a, &b, &c}, true);
    // The hidden first control still gives the start, y = 5, but takes no room; the next one
    // follows at 5 + 30 = 35.
    EXPECT_EQ(b.pos(), QPoint(0, 5));
    EXPECT_EQ(c.pos(), QPoint(57, 35));

    c.move(1, 1);
    ArrangeControls({&c}, true);
    EXPECT_EQ(c.pos(), QPoint(1, 1));
}

// Qt reports children of a disabled widget as disabled anyway. isEnabledTo(&outer) leaves the
// outer state out and so shows whether the leaf itself was switched off.
TEST(QxGuiUtils, SetControlsEnabledReachesNestedControls)
{
    QWidget outer;
    auto* inner = new QWidget(&outer);
    auto* leaf = new QLineEdit(inner);
    SetControlsEnabled({&outer}, false, false);
    EXPECT_FALSE(outer.isEnabled());
    EXPECT_TRUE(leaf->isEnabledTo(&outer));
    SetControlsEnabled({&outer}, false, true);
    EXPECT_FALSE(leaf->isEnabledTo(&outer));
    SetControlsEnabled({&outer}, true, true);
    EXPECT_TRUE(leaf->isEnabled());
}

TEST(QxGuiUtils, SilentSettersFireNoSignals)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("same"));
    edit.setModified(false);
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    // An equal text must leave the modified flag alone. A new one must set it, although
    // QLineEdit::setText on its own clears it.
    SetEditTextSilently(&edit, QStringLiteral("same"));
    EXPECT_FALSE(edit.isModified());
    SetEditTextSilently(&edit, QStringLiteral("other"));
    EXPECT_EQ(edit.text(), QLatin1String("other"));
    EXPECT_TRUE(edit.isModified());
    EXPECT_EQ(changed.count(), 0);

    QCheckBox box;
    QSignalSpy toggled(&box, &QCheckBox::toggled);
    SetCheckBoxSilently(&box, true);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(toggled.count(), 0);
    box.setChecked(false);
    EXPECT_EQ(toggled.count(), 1); // signals work again afterwards
}

TEST(QxGuiUtils, FilterEditTextKeepsTheCaretAfterTheKeptPart)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("12a3b4"));
    edit.setModified(false);
    edit.setCursorPosition(4); // after "12a3"
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    // The set names the characters to keep. The caret stood after "12a3", of which "123" remains,
    // so it moves from 4 to 3.
    FilterEditTextBySet(TCharSet::Range('0', '9'), &edit, 0, 28591, true, 0);
    EXPECT_EQ(edit.text(), QLatin1String("1234"));
    EXPECT_EQ(edit.cursorPosition(), 3);
    EXPECT_TRUE(edit.isModified());
    EXPECT_EQ(changed.count(), 0);

    edit.setText(QStringLiteral("a-b-c"));
    edit.setCursorPosition(2);
    // Here the list names the characters to drop, and the result also comes out in capitals. The
    // caret after "a-" ends up after "A".
    FilterEditTextByList(QStringLiteral("-"), &edit, 1, false, 1);
    EXPECT_EQ(edit.text(), QLatin1String("ABC"));
    EXPECT_EQ(edit.cursorPosition(), 1);
}

// The return value says whether the colour was really changed, so a repeated call with the same
// state gives false.
TEST(QxGuiUtils, ValidationColourChangesOnlyWhenDifferent)
{
    QLineEdit edit;
    EXPECT_FALSE(SetValidationColor(&edit, false)); // already the window colour
    EXPECT_TRUE(SetValidationColor(&edit, true));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0xFF, 0xD5, 0xD7));
    EXPECT_FALSE(SetValidationColor(&edit, true));
    EXPECT_TRUE(SetValidationColor(&edit, false));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

TEST(QxGuiUtils, SelectedObjects)
{
    TItem first(QStringLiteral("first")), second(QStringLiteral("second"));
    QComboBox combo;
    EXPECT_EQ(SelectedComboObject(&combo), nullptr);
    combo.addItem(QStringLiteral("first"), Attach(&first));
    combo.addItem(QStringLiteral("second"), Attach(&second));
    // The first item added to an empty combo becomes current by itself; choosing the second shows
    // that the selection is followed. An empty combo and index -1 both give null.
    combo.setCurrentIndex(1);
    EXPECT_EQ(SelectedComboObject<TItem>(&combo), &second);
    combo.setCurrentIndex(-1);
    EXPECT_EQ(SelectedComboObject(&combo), nullptr);

    QListWidget list;
    auto* item = new QListWidgetItem(QStringLiteral("first"), &list);
    item->setData(Qt::UserRole, Attach(&first));
    // Adding an item to the list does not select it, so there is no object yet.
    EXPECT_EQ(SelectedListBoxObject(&list), nullptr);
    list.setCurrentItem(item);
    EXPECT_EQ(SelectedListBoxObject<TItem>(&list), &first);
}

TEST(QxGuiUtils, ComboItemsWidthAddsMarginOrScrollBar)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("short"), QStringLiteral("a considerably longer entry")});
    const QFontMetrics fm(combo.font());
    const int widest = fm.horizontalAdvance(QStringLiteral("a considerably longer entry"));
    combo.setMaxVisibleItems(10);
    // A fixed combo adds one and a half margins to its widest entry, 12 pixels at 96 DPI, and an
    // editable one adds two. With more entries than visible rows, the scroll bar's width takes the
    // place of the second margin.
    EXPECT_EQ(ComboItemsWidth(&combo), widest + ScaleFrom96Dpi(8) + ScaleFrom96Dpi(8) / 2);
    combo.setEditable(true);
    EXPECT_EQ(ComboItemsWidth(&combo), widest + 2 * ScaleFrom96Dpi(8));
    combo.setMaxVisibleItems(1);
    const int scrollBar = combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo);
    EXPECT_EQ(ComboItemsWidth(&combo), widest + ScaleFrom96Dpi(8) + scrollBar);

    SetComboDropDownWidth(&combo, 5);
    EXPECT_EQ(combo.view()->minimumWidth(), ComboItemsWidth(&combo) + 5);
}

TEST(QxGuiUtils, TextMeasuresFollowTheControlsFont)
{
    QLineEdit small, large;
    QFont f = small.font();
    f.setPixelSize(10);
    small.setFont(f);
    f.setPixelSize(40);
    large.setFont(f);
    const QString text = QStringLiteral("Wrap-up");
    EXPECT_LT(MeasureControlText(&small, text).height(), MeasureControlText(&large, text).height());
    EXPECT_LT(MeasureControlText(&small, text).width(), MeasureControlText(&large, text).width());
    // Measuring through the control and measuring with the bare font have to agree.
    EXPECT_EQ(MeasureControlText(&large, text).width(), TextWidthInFont(text, f));
    EXPECT_EQ(FontLineHeight(&large), QFontMetrics(f).height());
}

TEST(QxGuiUtils, RotatedTextRunsClockwiseFromThePoint)
{
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&image);
        QFont f = p.font();
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(Qt::black);
        DrawRotatedText(p, QStringLiteral("MMMMMM"), QPoint(100, 20), 90);
    }
    // The limits start inside out, so the first dark pixel sets all four; maxX still at -1 means
    // that nothing was drawn.
    int minX = 200, maxX = -1, minY = 200, maxY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
                minY = qMin(minY, y);
                maxY = qMax(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "nothing drawn";
    // Turned a quarter clockwise about its top left: the text runs down from the point and its
    // height lies to the left of it.
    EXPECT_LE(maxX, 101);
    // Both limits allow one pixel of slack around the point (100, 20). The last check tells a
    // turned text from an upright one by its shape: six wide letters are far longer than they are
    // high.
    EXPECT_GE(minY, 19);
    EXPECT_GT(maxY - minY, 2 * (maxX - minX));
}

TEST(QxGuiUtils, FocusHelpers)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* noFocus = new QLineEdit(&window);
    noFocus->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(noFocus);

    QLineEdit unshown;
    EXPECT_FALSE(TrySetFocus(nullptr));
    EXPECT_FALSE(TrySetFocus(&unshown));

    window.show();
    window.activateWindow();
    // Focus only takes effect in the active window, so the checks below cannot start before the
    // window system has activated it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(TrySetFocus(second));
    // A control that has the focus counts as containing it, and so does its window, but not its
    // sibling.
    EXPECT_TRUE(ContainsFocus(second));
    EXPECT_TRUE(ContainsFocus(&window));
    EXPECT_FALSE(ContainsFocus(first));
    EXPECT_FALSE(TrySetFocus(noFocus));
    second->setEnabled(false);
    EXPECT_FALSE(TrySetFocus(second));
}

TEST(QxGuiUtils, DiscardPendingCharDropsOneQueuedCharacter)
{
    QLineEdit edit;
    // The queue takes over the event and deletes it after delivery. The edit inserts the event's
    // text, not its key code, so Key_X can carry "y" as well.
    auto post = [&](const QString& text) {
        QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, text));
    };
    post(QStringLiteral("x"));
    // Called while the character is still queued; it vanishes only as events are processed. The
    // later "y" must arrive, so the discard may not outlast its one character.
    DiscardPendingChar(&edit);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.text().isEmpty());

    post(QStringLiteral("y"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QLatin1String("y"));
}

// Suspending switches the widget's updates off and resuming switches them on again, which is read
// from its updatesEnabled flag.
TEST(QxGuiUtils, RedrawSuspension)
{
    QWidget w;
    SuspendRedraw(&w);
    EXPECT_FALSE(w.updatesEnabled());
    ResumeRedraw(&w, true);
    EXPECT_TRUE(w.updatesEnabled());
}

} // namespace QxGuiUtilsTestFile
