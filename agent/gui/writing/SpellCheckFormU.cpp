/*
 * Checks an editor's text in batches and walks the user through the unknown words. CheckSpelling
 * sets the range; ScanNextBatch cuts words and gives them to FCheckProc, whose answer must come
 * back through AddBadWord; ShowNextUnknown then selects an unknown word in the editor and waits
 * for a button. Two positions drive this: FScanPos is how far words were cut, FPos how far the
 * user was led, and a new batch is cut when no unknown word is left between them. SetFinished ends
 * the run and CloseWith reports it through FOnDone.
 */
#include "agent/gui/writing/SpellCheckFormU.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QChar SoftHyphen(0x00AD);
const QChar NonBreakingHyphen(0x2011);
const int BatchSize = 100;
const int LongestWord = 100;
const QString Caption = QStringLiteral("Spelling");

} // namespace

TSpellCheckForm::TSpellCheckForm(QWidget* PopupParent)
    : QDialog(PopupParent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint
                               | Qt::WindowCloseButtonHint),
      lblUnknown(new QLabel(this)),
      edtOld(new QLineEdit(this)),
      lblChangeTo(new QLabel(QStringLiteral("Change to"), this)),
      edtNew(new QLineEdit(this)),
      lblAlt(new QLabel(QStringLiteral("Suggestions"), this)),
      lbSubst(new QListWidget(this)),
      btnIgnore(new QPushButton(QStringLiteral("&Ignore"), this)),
      btnIgnoreAll(new QPushButton(QStringLiteral("I&gnore all"), this)),
      btnChange(new QPushButton(QStringLiteral("C&hange"), this)),
      btnChangeAll(new QPushButton(QStringLiteral("Cha&nge all"), this)),
      btnAdd(new QPushButton(QStringLiteral("&Add"), this)),
      btnCancel(new QPushButton(QStringLiteral("Close"), this)),
      btnOK(new QPushButton(QStringLiteral("&OK"), this)),
      pnlDone(new QWidget(this)),
      imgOK(new QLabel(pnlDone)),
      lblOK(new QLabel(pnlDone))
{
    setObjectName(QStringLiteral("SpellCheckForm"));
    setWindowTitle(Caption);
    setModal(false);
    resize(342, 236);
    setMinimumWidth(342);
    lblUnknown->setText(QStringLiteral("Word not in dictionary"));
    edtOld->setReadOnly(true);
    edtNew->setPlaceholderText(QStringLiteral("Type correct word here"));
    // Named as their labels read: a screen reader meets the fields by these names.
    edtOld->setAccessibleName(lblUnknown->text());
    edtNew->setAccessibleName(lblChangeTo->text());
    lbSubst->setAccessibleName(lblAlt->text());
    btnIgnore->setToolTip(QStringLiteral("Ignore the word once."));
    btnIgnoreAll->setToolTip(QStringLiteral("Ignore all occurences of the word."));
    btnChange->setToolTip(QStringLiteral("Replace the word once."));
    btnChangeAll->setToolTip(QStringLiteral("Replace all occurences of the word."));
    btnAdd->setToolTip(QStringLiteral("Add the word to the personal dictionary."));
    btnOK->setToolTip(QStringLiteral("Approve all remaining errors and close the spell checker."));
    btnCancel->setToolTip(QStringLiteral("[Esc]"));
    btnOK->hide();
    for (auto [w, name] : {std::pair<QWidget*, const char*>{edtOld, "edtOld"}, {edtNew, "edtNew"},
                           {lbSubst, "lbSubst"}, {btnIgnore, "btnIgnore"}, {btnIgnoreAll, "btnIgnoreAll"},
                           {btnChange, "btnChange"}, {btnChangeAll, "btnChangeAll"}, {btnAdd, "btnAdd"},
                           {btnCancel, "btnCancel"}, {btnOK, "btnOK"}, {pnlDone, "pnlDone"}, {lblOK, "lblOK"}})
        w->setObjectName(QLatin1String(name));
    imgOK->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    // The closing words wrap within the dialog's room (the selected text's are the longer).
    lblOK->setWordWrap(true);
    auto* done = new QHBoxLayout(pnlDone);
    done->addWidget(imgOK);
    done->addWidget(lblOK, 1);
    pnlDone->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblUnknown, 0, 0);
    grid->addWidget(edtOld, 1, 0);
    grid->addWidget(lblChangeTo, 2, 0);
    grid->addWidget(edtNew, 3, 0);
    grid->addWidget(lblAlt, 4, 0);
    grid->addWidget(lbSubst, 5, 0);
    // Lies over the same six rows as the word controls; ShowWordControls shows one or the other.
    grid->addWidget(pnlDone, 0, 0, 6, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnIgnore, btnIgnoreAll, btnChange, btnChangeAll, btnAdd})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 0, 1, 6, 1);

    connect(btnIgnore, &QPushButton::clicked, this, [this] { actIgnoreExecute(); });
    connect(btnIgnoreAll, &QPushButton::clicked, this, [this] { actIgnoreAllExecute(); });
    connect(btnChange, &QPushButton::clicked, this, [this] { actChangeExecute(); });
    connect(btnChangeAll, &QPushButton::clicked, this, [this] { actChangeAllExecute(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { actAddExecute(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { OkCancelClick(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { OkCancelClick(mrCancel); });
    // textEdited comes from typing and not from setText, so filling in a suggestion does not make
    // Change the default button.
    connect(edtNew, &QLineEdit::textEdited, this, [this](const QString& Text) {
        const QListWidgetItem* sel = lbSubst->currentItem();
        if (!sel || sel->text() != Text)
            btnChange->setDefault(true);
        UpdateEnabling();
    });
    connect(lbSubst, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
        edtNew->setText(Item->text());
        UpdateEnabling();
    });
    // Reacts only while the list has the focus, that is, to the user's keys. ShowNextUnknown
    // clears the list and sets its row too, and that must not change the default button.
    connect(lbSubst, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* Item) {
        if (Item && lbSubst->hasFocus()) {
            edtNew->setText(Item->text());
            btnChange->setDefault(true);
            UpdateEnabling();
        }
    });
}

TSpellCheckForm::~TSpellCheckForm() = default;

// Null once the editor is gone or if it is neither kind, so callers test it before they use the
// document.
QTextDocument* TSpellCheckForm::Document() const
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(FSource.data()))
        return p->document();
    if (auto* t = qobject_cast<QTextEdit*>(FSource.data()))
        return t->document();
    return nullptr;
}

QTextCursor TSpellCheckForm::SourceCursor() const
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(FSource.data()))
        return p->textCursor();
    if (auto* t = qobject_cast<QTextEdit*>(FSource.data()))
        return t->textCursor();
    return QTextCursor();
}

void TSpellCheckForm::SetSourceCursor(const QTextCursor& C)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(FSource.data()))
        p->setTextCursor(C);
    else if (auto* t = qobject_cast<QTextEdit*>(FSource.data()))
        t->setTextCursor(C);
}

// Starts a new run and resets what the last one left. A negative Typed means no limit; otherwise
// only the first Typed characters are checked, so 120 in a text of 200 stops at 120. Silent keeps
// the dialog hidden until an unknown word turns up. The range is fixed here, and afterwards only
// Replace moves its end.
void TSpellCheckForm::CheckSpelling(QWidget* Edit, int LangIndex, const QString& LangName, const QString& OkAction,
                                    bool Silent, int Typed)
{
    lblUnknown->setText(QStringLiteral("Word not in dictionary - ") + LangName);
    FArmed = true;
    FAbort = false;
    FSilent = Silent;
    FLangIx = LangIndex;
    FSource = Edit;
    FResult = mrAbort;
    FShown = false;
    QTextDocument* doc = Document();
    int length = doc ? doc->characterCount() - 1 : 0;
    if (Typed >= 0)
        length = std::min(length, Typed);
    const QTextCursor c = SourceCursor();
    // Kept for CloseWith, which puts the selection back after the words selected during the check.
    FSelStart = c.selectionStart();
    FSelLength = c.selectionEnd() - c.selectionStart();
    if (FSelLength == 0) {
        FPos = 0;
        FStop = length;
        lblOK->setText(QStringLiteral("The spelling check is complete."));
    } else {
        FPos = FSelStart;
        FStop = std::min(length, c.selectionEnd());
        lblOK->setText(QStringLiteral("The spelling check of the selected text is complete."));
    }
    FScanPos = FPos;
    // A selection that starts behind the limit leaves nothing to do: Typed 50 with a selection
    // from 60 to 80 gives FPos 60 and FStop 50. The max() in the reserve below covers the same
    // case.
    FScanDone = FPos >= FStop;
    lbSubst->clear();
    edtOld->clear();
    edtNew->clear();
    btnOK->setText(OkAction.isEmpty() ? QStringLiteral("&OK") : QStringLiteral("&OK - ") + OkAction);
    btnOK->setVisible(Silent);
    btnCancel->setText(Silent ? QStringLiteral("&Cancel") : QStringLiteral("Close"));
    FBadWords.clear();
    FNewWords.clear();
    FWords.clear();
    // About one word in six characters: the set of words sent grows without rehashing.
    FWords.reserve(std::max(0, FStop - FPos) / 6);
    ShowWordControls(true);
    SetFinished(false);
    Place();
    // Must come last: with nothing to check it finishes the run at once, and a silent run then
    // closes and calls FOnDone from inside this call.
    ScanNextBatch();
}

// A position past the end reads as a null character and so counts as a delimiter. Hyphens belong
// to the word: "well-known" is cut as one.
bool TSpellCheckForm::IsDelimiter(const QString& Text, int Pos)
{
    const QChar c = Pos < Text.size() ? Text.at(Pos) : QChar();
    return !(c.isLetterOrNumber() || c == QLatin1Char('-') || c == SoftHyphen || c == NonBreakingHyphen);
}

// Returns the next word at or after P and leaves P just behind it; empty means FStop was reached.
// In "12 - re-do" the number and the lone hyphen are skipped and "re-do" comes back with Start 5
// and P 10. Soft hyphens are taken out of the result, so it can be shorter than P - Start.
QString TSpellCheckForm::CutWord(const QString& Text, int& P, int& Start) const
{
    for (;;) {
        while (P < FStop && IsDelimiter(Text, P))
            ++P;
        if (P >= FStop)
            return QString();
        Start = P;
        bool letter = false;
        bool softHyphen = false;
        while (P < FStop && !IsDelimiter(Text, P)) {
            const QChar c = Text.at(P);
            letter = letter || c.isLetter();
            softHyphen = softHyphen || c == SoftHyphen;
            ++P;
        }
        // Numbers and lone hyphens are no words.
        if (!letter)
            continue;
        QString word = Text.mid(Start, P - Start);
        while (word.endsWith(QLatin1Char('-')) && word.size() > 1 && word.at(word.size() - 2).isSpace())
            word.chop(2);
        if (softHyphen)
            word.remove(SoftHyphen);
        return word;
    }
}

// Holds one copy of the raw text for the batches and reads it again after another document or a
// change. Offsets in the copy serve as document positions, so a stale copy would select the wrong
// characters; the contentsChange connection prevents that, also for edits made by Replace.
QString TSpellCheckForm::SourceText()
{
    QTextDocument* doc = Document();
    if (doc != FTextDoc.data() || FTextStale) {
        QObject::disconnect(FTextWatch);
        FTextDoc = doc;
        FText = doc ? doc->toRawText() : QString();
        FTextStale = false;
        if (doc)
            FTextWatch = connect(doc, &QTextDocument::contentsChange, this, [this] { FTextStale = true; });
    }
    return FText;
}

void TSpellCheckForm::SetBusy(bool Busy)
{
    // Busy from one batch to the next: nothing is shown in between.
    if (Busy && FBusy)
        return;
    // The early return above lets one wait cursor be pushed for a run of batches instead of one
    // per batch.
    FBusy = Busy;
    setWindowTitle(Busy ? QStringLiteral("Analysing text. Please wait...") : Caption);
    if (Busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    // The word controls wait for the answer; OK and Cancel are left out, so a slow check can still
    // be closed.
    for (QWidget* w : {static_cast<QWidget*>(btnIgnore), static_cast<QWidget*>(btnIgnoreAll),
                       static_cast<QWidget*>(btnAdd), static_cast<QWidget*>(edtNew), static_cast<QWidget*>(lbSubst)})
        w->setEnabled(!Busy);
    if (Busy) {
        btnChange->setEnabled(false);
        btnChangeAll->setEnabled(false);
    } else {
        UpdateEnabling();
    }
}

// Collects up to BatchSize words not sent before and hands them to FCheckProc. FNewWords keeps, in
// the same order, where each of them ended, so that AddBadWord can go back to that place.
void TSpellCheckForm::ScanNextBatch()
{
    if (FScanDone || FScanPos >= FStop) {
        FScanDone = true;
        SetFinished(true);
        return;
    }
    SetBusy(true);
    QStringList batch;
    batch.reserve(BatchSize);
    const QString text = SourceText();
    while (FScanPos < FStop && int(FNewWords.size()) < BatchSize) {
        int start = 0;
        const QString word = CutWord(text, FScanPos, start);
        if (word.isEmpty()) {
            FScanDone = true;
            break;
        }
        if (word.size() > LongestWord) {
            // Too long for the server's dictionary: unknown without asking.
            FBadWords.push_back({word, {}});
            continue;
        }
        // operator[] adds a missing word with count 0; a count above 0 means it was already sent
        // or added, so repeats cost no second request.
        int& known = FWords[word];
        if (known > 0)
            continue;
        known = 1;
        FNewWords.push_back({word, FScanPos});
        batch << word;
    }
    if (FScanPos >= FStop)
        FScanDone = true;
    // No new word was left before the end. The empty answer is given here instead of by the
    // checker: it shows any overlong word collected above or, with none, ends the run on the next
    // call.
    if (batch.isEmpty())
        AddBadWord(QString(), {});
    else if (FCheckProc)
        FCheckProc(FLangIx, batch);
}

// Takes the answer to one batch: an empty BadWord for nothing unknown, or one unknown word with
// its suggestions. Cutting then resumes right behind that word. For "teh cat dgo" the ends are 3,
// 7 and 11; the answer "teh" sets FScanPos to 3 and drops "cat" and "dgo" from FWords, so both are
// sent again.
void TSpellCheckForm::AddBadWord(const QString& BadWord, const QStringList& Suggestions)
{
    // Drops an answer that arrives after the user cancelled, until the next CheckSpelling clears
    // the flag.
    if (FAbort)
        return;
    // An answer with nothing unknown goes straight on to the next batch, still busy.
    if (!BadWord.isEmpty() || !FBadWords.empty())
        SetBusy(false);
    if (!BadWord.isEmpty()) {
        const auto it = std::find_if(FNewWords.begin(), FNewWords.end(),
                                     [&BadWord](const TNewWord& W) { return W.Word == BadWord; });
        if (it != FNewWords.end()) {
            FScanPos = it->PosAfter;
            // The words sent behind it go again with the next batch.
            for (auto later = it + 1; later != FNewWords.end(); ++later)
                if (auto w = FWords.find(later->Word); w != FWords.end() && --w.value() <= 0)
                    FWords.erase(w);
        }
        FBadWords.push_back({BadWord, Suggestions});
        // The scan may have reached the end before the answer moved it back, so it counts as open
        // again.
        FScanDone = false;
    }
    FNewWords.clear();
    ShowNextUnknown();
}

// Goes on from FPos to the next occurrence of a word in FBadWords, selects it in the editor and
// fills the fields. If there is none before FScanPos, it asks for another batch, whose answer
// leads back here.
void TSpellCheckForm::ShowNextUnknown()
{
    btnIgnore->setDefault(true);
    lbSubst->clear();
    if (FBadWords.empty()) {
        ScanNextBatch();
        return;
    }
    QTextDocument* doc = Document();
    if (!doc) {
        SetFinished(true);
        return;
    }
    int found = -1;
    QTextCursor selection;
    // An empty edtOld means that no word has been shown in this run, so the document's own search
    // is tried first. If it finds nothing inside the range, the walk below takes over.
    if (edtOld->text().isEmpty()) {
        const QTextCursor c = doc->find(FBadWords.front().Word, FPos,
                                        QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
        if (!c.isNull() && c.selectionEnd() <= FStop) {
            selection = c;
            FPos = c.selectionEnd();
            found = 0;
        }
    }
    const QString text = found < 0 ? SourceText() : QString();
    // Cuts the words again in the way they were sent, and so also finds a word that holds soft
    // hyphens in the text. CutWord moves FPos past each word, hence the next call does not stop at
    // the same one.
    while (found < 0 && FPos < FScanPos) {
        int start = 0;
        const QString word = CutWord(text, FPos, start);
        if (word.isEmpty())
            break;
        for (size_t i = 0; i < FBadWords.size(); ++i)
            if (FBadWords[i].Word == word) {
                found = int(i);
                break;
            }
        if (found >= 0) {
            selection = QTextCursor(doc);
            selection.setPosition(start);
            selection.setPosition(FPos, QTextCursor::KeepAnchor);
        }
    }
    if (found < 0) {
        ScanNextBatch();
        return;
    }
    // The word shown must be in front, as actChangeExecute changes the suggestions of front(). The
    // others keep their order: with found 2, a b c d becomes c a b d.
    std::rotate(FBadWords.begin(), FBadWords.begin() + found, FBadWords.begin() + found + 1);
    SetSourceCursor(selection);
    // A silent check opens its dialog here, at the first unknown word.
    if (isHidden()) {
        FShown = true;
        ShowWithFocus();
    }
    const TBadWord& bad = FBadWords.front();
    edtOld->setText(bad.Word);
    edtNew->clear();
    lbSubst->addItems(bad.Suggestions);
    if (lbSubst->count() > 0) {
        lbSubst->setCurrentRow(0);
        edtNew->setText(lbSubst->item(0)->text());
    }
    UpdateEnabling();
}

void TSpellCheckForm::UpdateEnabling()
{
    const bool replacement = !edtNew->text().isEmpty();
    btnChange->setEnabled(replacement);
    btnChangeAll->setEnabled(replacement);
    // A word over LongestWord is reported without asking the checker and cannot be added either.
    btnAdd->setEnabled(FAddProc && !edtOld->text().isEmpty() && edtOld->text().size() <= LongestWord);
}

void TSpellCheckForm::RemoveBadWord(const QString& Word)
{
    FBadWords.erase(std::remove_if(FBadWords.begin(), FBadWords.end(),
                                   [&Word](const TBadWord& B) { return B.Word == Word; }),
                    FBadWords.end());
}

// FPos is already behind the word, so moving on is enough. The word stays in FBadWords and is
// shown again where it next occurs.
void TSpellCheckForm::actIgnoreExecute() { ShowNextUnknown(); }

void TSpellCheckForm::actIgnoreAllExecute()
{
    RemoveBadWord(edtOld->text());
    ShowNextUnknown();
}

// Replaces the selected word, or with All also its later occurrences up to FStop, and keeps the
// positions in step with the new length. Changing "alot" to "a lot" has diff 1, so FStop grows by
// 1 with each replacement.
void TSpellCheckForm::Replace(bool All)
{
    QTextDocument* doc = Document();
    const QString old = edtOld->text();
    const QString repl = edtNew->text();
    if (!doc || old.isEmpty() || repl.isEmpty())
        return;
    const int diff = int(repl.size() - old.size());
    int from = SourceCursor().selectionStart();
    bool any = false;
    for (;;) {
        QTextCursor c = doc->find(old, from, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
        if (c.isNull() || c.selectionEnd() > FStop)
            break;
        const int at = c.selectionStart();
        c.insertText(repl);
        any = true;
        FStop += diff;
        if (FSelLength > 0)
            FSelLength += diff;
        // Only text before FScanPos shifts it; an occurrence further on has not been cut yet.
        if (FScanPos > at)
            FScanPos += diff;
        // Continues behind the new text, so a replacement that contains the old word is not
        // replaced again without end.
        from = at + int(repl.size());
        if (!All)
            break;
    }
    // Once, even for All: FPos stands right behind the word shown, and the other occurrences lie
    // after it.
    if (any)
        FPos += diff;
}

void TSpellCheckForm::actChangeExecute()
{
    Replace(false);
    if (!FBadWords.empty()) {
        // The chosen word moves to the front, so the next occurrence offers it first: typing
        // "then" turns "the, ten" into "then, the, ten".
        QStringList& s = FBadWords.front().Suggestions;
        s.removeAll(edtNew->text());
        s.prepend(edtNew->text());
    }
    ShowNextUnknown();
}

void TSpellCheckForm::actChangeAllExecute()
{
    Replace(true);
    RemoveBadWord(edtOld->text());
    ShowNextUnknown();
}

void TSpellCheckForm::actAddExecute()
{
    const QString word = edtOld->text();
    if (!FAddProc || word.isEmpty())
        return;
    // A count above 0 keeps ScanNextBatch from sending the word again in this run.
    ++FWords[word];
    FAddProc(FLangIx, word);
    RemoveBadWord(word);
    ShowNextUnknown();
}

void TSpellCheckForm::ShowWordControls(bool Show)
{
    for (QWidget* w : {static_cast<QWidget*>(lblUnknown), static_cast<QWidget*>(edtOld),
                       static_cast<QWidget*>(lblChangeTo), static_cast<QWidget*>(edtNew),
                       static_cast<QWidget*>(lblAlt), static_cast<QWidget*>(btnIgnore),
                       static_cast<QWidget*>(btnIgnoreAll), static_cast<QWidget*>(btnChange),
                       static_cast<QWidget*>(btnChangeAll), static_cast<QWidget*>(btnAdd),
                       static_cast<QWidget*>(lbSubst)})
        w->setVisible(Show);
    pnlDone->setVisible(!Show);
}

// False opens a run, and shows the dialog at once unless it is silent. True ends it: the closing
// words replace the word controls, and the dialog waits for the user if it is visible.
void TSpellCheckForm::SetFinished(bool Value)
{
    if (!Value) {
        FResult = mrCancel;
        if (!FSilent) {
            FShown = true;
            ShowWithFocus();
        }
        return;
    }
    // FOnDone gets FPos, which has to cover the whole range once the check is complete, even if
    // the last words were fine.
    FPos = std::max(FPos, FStop);
    ShowWordControls(false);
    SetBusy(false);
    // The last word shown would otherwise stay selected behind the closing words.
    QTextCursor c = SourceCursor();
    if (c.hasSelection()) {
        c.clearSelection();
        SetSourceCursor(c);
    }
    if (isVisible() || !FSilent) {
        btnCancel->setFocus(Qt::OtherFocusReason);
    } else {
        // A check before sending that found nothing: sending goes on.
        CloseWith(mrOk);
    }
}

void TSpellCheckForm::ShowWithFocus()
{
    // A dialog takes the keyboard when it opens; where the focus was is kept for its close.
    if (QWidget* f = QApplication::focusWidget(); f && f->window() != this)
        FFocusBefore = f;
    show();
    raise();
    activateWindow();
    if (edtNew->isVisible())
        edtNew->setFocus(Qt::OtherFocusReason);
}

void TSpellCheckForm::OkCancelClick(int Result) { CloseWith(Result); }

// Escape arrives here and ends the run like the Close button, so FOnDone is told of it too.
void TSpellCheckForm::reject() { CloseWith(mrCancel); }

// The common end of a run, with a fixed order: flags first, then hide, focus and selection, then
// the word lists, and FOnDone last, since a check started from it fills the same members again.
void TSpellCheckForm::CloseWith(int Result)
{
    FResult = Result;
    if (Result != mrOk)
        FAbort = true;
    // Disarmed before hide(), because hiding changes the activation and changeEvent would call
    // this method a second time.
    FArmed = false;
    SetBusy(false);
    const bool hadFocus = isVisible() && (isActiveWindow() || FFocusBefore);
    hide();
    // The focus goes back where it was when the dialog opened (the text it checks).
    if (hadFocus) {
        QWidget* back = FFocusBefore ? FFocusBefore.data() : FSource.data();
        if (back && back->isVisible()) {
            back->window()->activateWindow();
            back->setFocus(Qt::OtherFocusReason);
        }
    }
    FFocusBefore = nullptr;
    if (Document()) {
        // Restores the selection from before the check, with FSelLength as Replace has adjusted
        // it. Both ends are limited to the text's end, as the text may have become shorter; a
        // length of 0 just sets the caret.
        QTextCursor c(Document());
        c.setPosition(std::min(FSelStart, Document()->characterCount() - 1));
        c.setPosition(std::min(FSelStart + FSelLength, Document()->characterCount() - 1), QTextCursor::KeepAnchor);
        SetSourceCursor(c);
    }
    FBadWords.clear();
    FNewWords.clear();
    FWords.clear();
    // The owner may start the next check from here.
    if (FOnDone)
        FOnDone(FPos, Result);
}

// Another window of this application ends the check. While another application is in front
// activeWindow() is null, and the dialog stays open.
void TSpellCheckForm::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::ActivationChange && FArmed && isVisible() && !isActiveWindow()
        && QApplication::activeWindow() != nullptr)
        CloseWith(mrCancel);
    QDialog::changeEvent(Event);
}

// Tries the places above, left, below and right of the editor, pushes each onto the monitor and
// takes the one pushed least. On 1920 by 1080, with a 400 by 200 editor at (100, 800) and a 342 by
// 236 dialog, the pushes are 0, 242, 156 and 0, so the dialog goes right, to (500, 800).
QPoint TSpellCheckForm::Placement(const QRect& Control, const QSize& Dialog, const QRect& Monitor)
{
    const int w = Dialog.width(), h = Dialog.height();
    // QRect::right() is the last pixel inside, hence the + 1. The inner max() pins a dialog wider
    // than the monitor to the left edge and keeps the bounds of std::clamp in order.
    const auto clampX = [&](int X) { return std::clamp(X, Monitor.left(), std::max(Monitor.left(), Monitor.right() + 1 - w)); };
    const auto clampY = [&](int Y) { return std::clamp(Y, Monitor.top(), std::max(Monitor.top(), Monitor.bottom() + 1 - h)); };
    const QPoint candidates[] = {{clampX(Control.left()), Control.top() - h},
                                 {Control.left() - w, clampY(Control.top())},
                                 {clampX(Control.left()), Control.top() + Control.height()},
                                 {Control.left() + Control.width(), clampY(Control.top())}};
    QPoint best;
    int bestScore = -1;
    for (const QPoint& c : candidates) {
        const QPoint pushed(clampX(c.x()), clampY(c.y()));
        const int score = std::abs(pushed.x() - c.x()) + std::abs(pushed.y() - c.y());
        // With <= a tie goes to the later candidate, so right is preferred to below, left and
        // above.
        if (bestScore < 0 || score <= bestScore) {
            bestScore = score;
            best = pushed;
        }
    }
    return best;
}

void TSpellCheckForm::Place()
{
    if (!FSource)
        return;
    const QRect control(FSource->mapToGlobal(QPoint(0, 0)), FSource->size());
    // The screen under the editor's centre counts when it spans two; a centre outside the screens
    // falls back to the primary one.
    QScreen* screen = QGuiApplication::screenAt(control.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    move(Placement(control, frameGeometry().size(), screen->availableGeometry()));
}
