#pragma once
// The spelling dialog: checks the text of an editor (the chat input, the mail body) against the
// dictionary of the contact-centre server. The text is cut into words; the words not seen yet go
// to the server in batches of at most 100 (CheckProc); the server answers each batch with its
// first unknown word and suggestions (AddBadWord), and the agent ignores, changes or adds it. The
// words are replaced in the editor itself. One dialog per main window, shown without being modal.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextCursor;
class QTextDocument;
class QWidget;

class TSpellCheckForm : public QDialog {
    Q_OBJECT
public:
    enum { mrOk = 1, mrCancel = 2, mrAbort = 3 };
    using TCheckSpellingEvent = std::function<void(int LangIndex, const QStringList& Words)>;
    using TAddWordEvent = std::function<void(int LangIndex, const QString& Word)>;
    // Where the check stopped and how the dialog closed (mrOk, mrCancel, mrAbort).
    using TSpellCheckDoneEvent = std::function<void(int Position, int Result)>;

    explicit TSpellCheckForm(QWidget* PopupParent = nullptr);
    ~TSpellCheckForm() override;

    // Edit: a QPlainTextEdit or a QTextEdit. Silent: the check before sending, which shows the
    // dialog only for an unknown word and offers OK with OkAction ("Send"). Typed: how much of the
    // edit's text the writer typed, from its start (-1: all of it); the rest is never checked.
    void CheckSpelling(QWidget* Edit, int LangIndex, const QString& LangName, const QString& OkAction, bool Silent,
                       int Typed = -1);
    // One answer of the server: the batch's first unknown word (empty: all known).
    void AddBadWord(const QString& BadWord, const QStringList& Suggestions);

    void SetAddProc(TAddWordEvent P) { FAddProc = std::move(P); }
    void SetCheckProc(TCheckSpellingEvent P) { FCheckProc = std::move(P); }
    void SetOnDone(TSpellCheckDoneEvent P) { FOnDone = std::move(P); }
    bool Finished() const { return FPos >= FStop; }
    QWidget* Source() const { return FSource; }

    void actIgnoreExecute();
    void actIgnoreAllExecute();
    void actChangeExecute();
    void actChangeAllExecute();
    void actAddExecute();
    // OK and Cancel/Close.
    void OkCancelClick(int Result);

    QLabel* lblUnknown;
    QLineEdit* edtOld;
    QLabel* lblChangeTo;
    QLineEdit* edtNew;
    QLabel* lblAlt;
    QListWidget* lbSubst;
    QPushButton* btnIgnore;
    QPushButton* btnIgnoreAll;
    QPushButton* btnChange;
    QPushButton* btnChangeAll;
    QPushButton* btnAdd;
    QPushButton* btnCancel;
    QPushButton* btnOK;
    QWidget* pnlDone;
    QLabel* imgOK;
    QLabel* lblOK;

    // Where the dialog goes beside a control at Origin (screen) of Size, on Monitor: above, left,
    // below, right, the one pushed least to stay on the monitor (the later on a tie).
    static QPoint Placement(const QRect& Control, const QSize& Dialog, const QRect& Monitor);

protected:
    void changeEvent(QEvent* Event) override;
    void reject() override;

private:
    struct TBadWord {
        QString Word;
        QStringList Suggestions;
    };
    struct TNewWord {
        QString Word;
        int PosAfter;
    };
    QTextDocument* Document() const;
    // The document's raw text, read again only after the document changed (or was replaced).
    QString SourceText();
    QTextCursor SourceCursor() const;
    void SetSourceCursor(const QTextCursor& C);
    // Text: the document's raw text (a character per document position).
    static bool IsDelimiter(const QString& Text, int Pos);
    // Cuts the next word of Text at P (moved to its end); Start its first position. Empty: no
    // more word.
    QString CutWord(const QString& Text, int& P, int& Start) const;
    void ScanNextBatch();
    void ShowNextUnknown();
    void SetFinished(bool Value);
    void SetBusy(bool Busy);
    void ShowWordControls(bool Show);
    void RemoveBadWord(const QString& Word);
    // Replaces whole-word occurrences of the unknown word from the selection on (all or the next).
    void Replace(bool All);
    void UpdateEnabling();
    void Place();
    void CloseWith(int Result);
    void ShowWithFocus();

    bool FAbort = false;
    TAddWordEvent FAddProc;
    std::vector<TBadWord> FBadWords;
    TCheckSpellingEvent FCheckProc;
    int FScanPos = 0;
    int FLangIx = 0;
    std::vector<TNewWord> FNewWords;
    TSpellCheckDoneEvent FOnDone;
    int FPos = 0;
    int FSelStart = 0;
    int FSelLength = 0;
    QPointer<QWidget> FSource;
    QPointer<QWidget> FFocusBefore; // where the focus was when the dialog opened
    int FStop = 0;
    // The words sent or added during this check (a count each: a word added and sent twice).
    QHash<QString, int> FWords;
    bool FSilent = false;
    bool FScanDone = false;
    bool FBusy = false;
    QPointer<QTextDocument> FTextDoc;
    QString FText;
    bool FTextStale = true;
    QMetaObject::Connection FTextWatch;
    bool FArmed = false; // closes when it loses the activation
    bool FShown = false; // shown during this check
    int FResult = mrAbort;
};
