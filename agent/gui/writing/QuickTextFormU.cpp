/*
 * Shows the quick texts in a list and the evaluated text of the current row beside it, and hands
 * that text to a callback or the clipboard. The constructor fills the list once; Open then sets
 * the mode, the callbacks and the person for one use, and can be called again on the same window.
 * A row change runs SelectionChanged, whose result in reQuickText is what the button handlers
 * read. closeEvent stores the sizes that the constructor reads back through CachedInt.
 */
#include "agent/gui/writing/QuickTextFormU.h"

#include "agent/gui/writing/QuickTextEvalU.h"
#include "agent/gui/writing/WritingHostU.h"

#include "agent/model/QuickTextU.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("quickText");

// Default is used when there is no host or the stored value does not parse as a number, as an
// empty one does not; a number that parses is taken without a range check.
int CachedInt(const QString& Name, int Default)
{
    IWritingHost* h = WritingHost();
    bool ok = false;
    const int v = h ? h->WritingCacheValue(Section, Name).toInt(&ok) : 0;
    return ok ? v : Default;
}

} // namespace

TQuickTextFrm::TQuickTextFrm(QWidget* Parent)
    : QDialog(Parent),
      cggQuickTextAcronyms(new QListWidget),
      sptQuickText(new QSplitter(Qt::Horizontal, this)),
      reQuickText(new QTextEdit),
      btnCopy(new QPushButton(QStringLiteral("Copy"), this)),
      btnInsert(new QPushButton(QStringLiteral("Insert"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("QuickTextFrm"));
    setWindowTitle(QStringLiteral("Quick texts"));
    // Closing keeps the object, so a later Open finds the list and the last selected row as they
    // were.
    setAttribute(Qt::WA_DeleteOnClose, false);
    cggQuickTextAcronyms->setObjectName(QStringLiteral("cggQuickTextAcronyms"));
    reQuickText->setObjectName(QStringLiteral("reQuickText"));
    reQuickText->setReadOnly(true);
    reQuickText->setAcceptRichText(false);
    sptQuickText->setObjectName(QStringLiteral("sptQuickText"));
    sptQuickText->addWidget(cggQuickTextAcronyms);
    sptQuickText->addWidget(reQuickText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Without auto-default, a button that gets the focus does not take over the default role,
    // which Open gives to Insert or Copy.
    for (QPushButton* b : {btnCopy, btnInsert, btnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* all = new QVBoxLayout(this);
    all->addWidget(sptQuickText, 1);
    all->addLayout(buttons);
    resize(CachedInt(QStringLiteral("SizX"), 600), CachedInt(QStringLiteral("SizY"), 600));
    const int grid = CachedInt(QStringLiteral("GridWidth"), 250);
    // With the defaults this gives 250 for the list and 350 for the text; the lower bound of 1
    // covers a stored list width that reaches or exceeds the window's.
    sptQuickText->setSizes({grid, std::max(1, width() - grid)});

    // One row per quick text in the list's order (by acronym, ignoring case), the first selected.
    IWritingHost* h = WritingHost();
    if (TQuickTextList* list = h ? h->QuickTexts() : nullptr)
        for (int i = 0; i < list->Count(); ++i) {
            auto* item = new QListWidgetItem(list->QuickText(i)->Acronym(), cggQuickTextAcronyms);
            // The row carries a bare pointer, so the quick texts must live as long as the rows
            // that name them.
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(list->QuickText(i))));
        }
    // Done before the signals are connected, so nothing is evaluated until Open calls
    // SelectionChanged.
    if (cggQuickTextAcronyms->count() > 0)
        cggQuickTextAcronyms->setCurrentRow(0);
    cggQuickTextAcronyms->installEventFilter(this);

    connect(cggQuickTextAcronyms, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { btnInsertClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    if (Parent)
        move(Parent->window()->frameGeometry().center() - rect().center());
}

TQuickTextFrm::~TQuickTextFrm() = default;

TQuickText* TQuickTextFrm::SelectedQuickText() const
{
    const QListWidgetItem* item = cggQuickTextAcronyms->currentItem();
    return item ? static_cast<TQuickText*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void TQuickTextFrm::Open(bool AllowInsert, TQuickTextInsertEvent OnInsert, TQuickTextCancelEvent OnCancel,
                         const TPerson* CurrentPerson)
{
    btnInsert->setVisible(AllowInsert);
    btnCopy->setVisible(!AllowInsert);
    (AllowInsert ? btnInsert : btnCopy)->setDefault(true);
    FOnInsert = std::move(OnInsert);
    FOnCancel = std::move(OnCancel);
    // A null person leaves the one from an earlier Open in place.
    if (CurrentPerson)
        FPerson = CurrentPerson;
    FClosing = false;
    // Called even though the row may be unchanged: the mode, the person or a macro's value can
    // differ since the last time.
    SelectionChanged();
    show();
    raise();
    activateWindow();
    cggQuickTextAcronyms->setFocus(Qt::OtherFocusReason);
}

void TQuickTextFrm::SelectionChanged()
{
    const TQuickText* t = SelectedQuickText();
    reQuickText->setPlainText(t ? EvaluateQuickText(*t, FPerson) : QString());
    // Text of white space alone counts as empty and disables both buttons.
    const bool any = !reQuickText->toPlainText().trimmed().isEmpty();
    btnCopy->setEnabled(any);
    btnInsert->setEnabled(any);
}

void TQuickTextFrm::btnCopyClick()
{
    if (!reQuickText->toPlainText().trimmed().isEmpty())
        QApplication::clipboard()->setText(reQuickText->toPlainText());
    close();
}

void TQuickTextFrm::btnInsertClick()
{
    // The text and the callback are copied before closing, so the callback may call Open again,
    // which overwrites FOnInsert, while the copy is still running.
    const QString text = reQuickText->toPlainText();
    // The callback may start anything: this window closes first.
    auto insert = FOnInsert;
    close();
    if (insert)
        insert(text);
}

void TQuickTextFrm::btnCancelClick()
{
    auto cancel = FOnCancel;
    close();
    if (cancel)
        cancel();
}

bool TQuickTextFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == cggQuickTextAcronyms && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Asks which button Open left shown, that is, which mode the window is in.
            if (btnInsert->isVisibleTo(this))
                btnInsertClick();
            else
                btnCopyClick();
            // Enter is consumed here, so the dialog's default button does not act on it a second
            // time.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// QApplication::activeWindow() is null while another application is in front, so the window closes
// only for another window of this one. Neither callback is called on this way.
void TQuickTextFrm::changeEvent(QEvent* Event)
{
    // Gone as soon as the agent works elsewhere.
    if (Event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()
        && QApplication::activeWindow() != nullptr && !FClosing)
        close();
    QDialog::changeEvent(Event);
}

void TQuickTextFrm::StoreSizes()
{
    IWritingHost* h = WritingHost();
    if (!h)
        return;
    h->DelWritingCache(Section);
    h->PutWritingCacheValue(Section, QStringLiteral("SizX"), QString::number(width()));
    h->PutWritingCacheValue(Section, QStringLiteral("SizY"), QString::number(height()));
    h->PutWritingCacheValue(Section, QStringLiteral("GridWidth"), QString::number(sptQuickText->sizes().value(0)));
}

void TQuickTextFrm::closeEvent(QCloseEvent* Event)
{
    // Set before the base class hides the window: hiding changes the activation, and changeEvent
    // would otherwise call close() again.
    FClosing = true;
    StoreSizes();
    QDialog::closeEvent(Event);
}
