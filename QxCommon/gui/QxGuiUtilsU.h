#pragma once
// Small helpers for widgets and the screen: dpi scaling, focus, setting values without firing
// change signals, validation colours, redraw suspension, combo-box list widths, text measuring
// and rotated text. They run on the GUI thread.
//
// Objects attached to combo-box and list items: the item's Qt::UserRole data holds a TObject*
// (QVariant::fromValue<TObject*>(object)); SelectedComboObject and SelectedListBoxObject read it.

#include "QxCommon/QxUtilsU.h"
#include "QxCommon/SystemU.h"
#include "QxCommon/gui/QxColorsU.h"

#include <QComboBox>
#include <QFont>
#include <QList>
#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QLineEdit;
class QPainter;
class QRadioButton;
class QWidget;

// ---------------------------------------------------------------------------------------------
// Screen and dpi

// The larger of the primary screen's horizontal and vertical logical dots per inch (96 without
// a screen).
int ScreenLogicalDpi();
// The screen dpi as measured at the first call; later dpi changes are not followed.
int ScreenDpi();
// MulDiv(Value, screen dpi, 96): a size designed at 96 dpi, scaled to the screen.
int ScaleFrom96Dpi(int Value);
// Value unchanged unless the form is scaled (property "Scaled" true and "PixelsPerInch" set);
// else MulDiv(Value, screen dpi, the form's PixelsPerInch).
int ScaleToFormDpi(int Value, const QWidget* Form);

// ---------------------------------------------------------------------------------------------
// Focus

// True when the widget with the keyboard focus is Control or lies inside it.
bool ContainsFocus(const QWidget* Control);
// False for no control, one not shown yet, or one that cannot take the focus; else focuses it
// and returns whether it then has the focus.
bool TrySetFocus(QWidget* Control);
// Drops the next character that is already queued for Control, so a key its handler has acted on
// is not inserted as well.
void DiscardPendingChar(QWidget* Control);

// A window of its own opened from the window the user works in (the active one) stays above it:
// without a parent the window manager may stack it beneath. Call before showing it.
void OpenAboveActiveWindow(QWidget* Window);

// ---------------------------------------------------------------------------------------------
// Enabling, stacking, redraw, validation colours

void SetControlsEnabled(const QList<QWidget*>& Controls, bool Enabled, bool Recursive);
// Places the controls that are not hidden one after another (top to bottom or left to right)
// from the first control's position, with no gap; hidden ones take no room.
void ArrangeControls(const QList<QWidget*>& Controls, bool Vertical);

void SuspendRedraw(QWidget* Control);
// With Repaint the control and its children are repainted at once.
void ResumeRedraw(QWidget* Control, bool Repaint);

// Index 0: valid (the window colour), 1: invalid (a light red).
inline constexpr TColor ValidationColors[2] = {clWindow, RGB(0xFF, 0xD5, 0xD7)};
// Sets the control's background to the validation colour; false when it already had it.
bool SetValidationColor(QWidget* Control, bool Invalid);

// ---------------------------------------------------------------------------------------------
// Setting values without change signals

void SetCheckBoxSilently(QAbstractButton* Button, bool Checked);
void SetRadioButtonSilently(QRadioButton* Button, bool Checked);
// When the text differs: sets it without textChanged and marks the edit modified.
void SetEditTextSilently(QLineEdit* Edit, const QString& Text);

// Filters the edit's text before and after the caret separately (FilterCharsBySet /
// FilterCharsByList), writes it back silently and keeps the caret after the kept first part;
// with Beep the platform beep sounds when characters were removed.
void FilterEditTextBySet(const TCharSet& Chars, QLineEdit* Edit, int Mode, int CodePage, bool Beep, int CaseMode);
void FilterEditTextByList(const QString& Chars, QLineEdit* Edit, int Mode, bool Beep, int CaseMode);

// ---------------------------------------------------------------------------------------------
// Lists

// The object attached to the selected item; nullptr when nothing is selected (or the object is
// not a T).
template <typename T = TObject>
T* SelectedComboObject(const QComboBox* Combo)
{
    if (!Combo || Combo->currentIndex() < 0)
        return nullptr;
    return dynamic_cast<T*>(Combo->itemData(Combo->currentIndex(), Qt::UserRole).value<TObject*>());
}

template <typename T = TObject>
T* SelectedListBoxObject(const QListWidget* ListBox)
{
    if (!ListBox || !ListBox->currentItem() || !ListBox->currentItem()->isSelected())
        return nullptr;
    return dynamic_cast<T*>(ListBox->currentItem()->data(Qt::UserRole).value<TObject*>());
}

// The width in pixels the drop-down list needs: the widest item, a margin, and a scroll bar
// when the list holds more items than it shows.
int ComboItemsWidth(const QComboBox* Combo);
// Makes the drop-down list at least ComboItemsWidth + Extra wide.
void SetComboDropDownWidth(QComboBox* Combo, int Extra);

// ---------------------------------------------------------------------------------------------
// Text measuring and drawing

int TextWidthInFont(const QString& Text, const QFont& Font);
// The line height of the memo's font.
int FontLineHeight(const QWidget* Memo);
// Width and height of Text in the control's font.
QSize MeasureControlText(const QWidget* Control, const QString& Text);
// Draws Text with its top left at Point, turned by Degrees clockwise about that point.
void DrawRotatedText(QPainter& Canvas, const QString& Text, const QPoint& Point, int Degrees);

// ((Left + Right) div 2, (Top + Bottom) div 2) with Right and Bottom just outside the rectangle
// (x + width, y + height), truncating toward zero.
QPoint RectCenter(const QRect& Rect);
