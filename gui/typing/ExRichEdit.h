#pragma once
// The rich-text box of the mail panels and the information guide: the rich edit with links found
// in the visible text (click opens, right-click offers "Open with"), RTF in and out and printing
// with margins. Link marks are display-only: stored formats, and so RTF, never see them.

#include "gui/typing/RichEditU.h"

#include <QList>
#include <QMargins>
#include <QPointer>

#include <functional>

#include <QMenu>

class QAction;
class QPrinter;
class QTimer;

// Sender, URL, URLStart (0-based), var Allow.
using TRichEditURLEvent = std::function<void(QObject* Sender, const QString& URL, int URLStart, bool& Allow)>;

// A link found in a paragraph: offset in it, length, the text.
struct TLinkSpan {
    int Start;
    int Length;
};
// The links of one paragraph's text: http://, https://, mailto:, file: and "www." names,
// without closing punctuation or brackets.
QList<TLinkSpan> FindLinks(const QString& Text);

class TExRichEdit : public TRichEdit {
    Q_OBJECT
public:
    explicit TExRichEdit(QWidget* Parent = nullptr);
    ~TExRichEdit() override;

    bool HotLinks() const { return FHotLinks; }
    void SetHotLinks(bool Value);
    // Twips, all 0 after creation.
    QMargins PrintMargin() const { return FPrintMargin; }
    void SetPrintMargin(const QMargins& Value) { FPrintMargin = Value; }

    // The link text from 1-based Index to the link's end; empty outside a link.
    QString URLAtChar(int Index) const;
    // The link at a document position: its text and start, or an empty text.
    QString LinkAt(int Position, int* Start = nullptr) const;

    // The control's own menu (not owned); the link menu adds "Open with" to it.
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Menu);
    // The menu a right-click shows now ("pumURLMenu" after a link click without a menu of the
    // owner), "Open with" on top only after a link click; nullptr for Qt's standard menu.
    QMenu* PrepareMenu();
    QAction* OpenWithAction() const { return FOpenWith; }

    // Replaces the selection with RTF.
    void PutRTFSelection(const QByteArray& Rtf);
    // Adds the image as a document image at the selection.
    void InsertBitmap(const QImage& Bitmap);

    // Prints through the program's printer (PrintersU) with the caption as document title.
    void Print(const QString& Caption);
    void PrintTo(QPrinter& Printer, const QString& Caption);
    // One page of the content laid out for Printer's text rectangle (0-based page).
    void PaintPage(QPainter& Painter, QPrinter& Printer, int Page);
    int PageCount(QPrinter& Printer);

    TRichEditURLEvent OnURLClick;
    TRichEditURLEvent OnURLMenu;
    TRichEditURLEvent OnURLHover;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void Reload() override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void OpenWithClick();
    // Marks the links of the visible paragraphs (display only).
    void UpdateLinkMarks();
    QRectF TextRectTwips(QPrinter& Printer) const;
    std::unique_ptr<QTextDocument> LayoutFor(QPrinter& Printer) const;

    bool FHotLinks = true;
    QMargins FPrintMargin;
    QAction* FOpenWith = nullptr;
    QString FLastURL;
    bool FURLClicked = false;
    QPointer<QMenu> FPopupMenu;
    QMenu* FURLMenu = nullptr;
    QTimer* FMarkTimer = nullptr;
    int FHoverStart = -1;
};
