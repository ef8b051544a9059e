#pragma once
// An edit for one or more entries separated by a character (the mail address fields: ";") that
// offers completions for the entry under the caret: from a string history as the user types and
// from an outside look-up (the address book) after a pause.

#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

class TPopupListBox;
class TStringHistory;
class TStringList;

struct TEditState {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
};

using TTextLookupEvent = std::function<void(QObject* Sender, const QString& Text)>;

// The pieces an item is drawn in: before the first occurrence of Part (letter case ignored),
// the occurrence (bold), the rest. Without an occurrence all is in Before.
struct TBoldSplit {
    QString Before, Bold, After;
};
TBoldSplit SplitAtOccurrence(const QString& Text, const QString& Part);

class TAutoCompleteEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TAutoCompleteEdit(QWidget* Parent = nullptr);
    ~TAutoCompleteEdit() override;

    TStringHistory* History() const { return FHistory; }
    void SetHistory(TStringHistory* Value) { FHistory = Value; }
    // Most matches offered while typing.
    static constexpr int MaxSuggestions = 7;
    // Most entries any AddToList batch leaves in the list.
    static constexpr int MaxListEntries = 14;

    void UseExternalSource(TTextLookupEvent OnLookup, std::function<void()> OnCancel, int DelayMs);
    void AddToList(const QString& Item);
    void AddToList(const QStringList& Items);
    // The current entries into the history, each one more use now.
    void Snapshot();

    // A local change: no completion starts.
    void SetText(const QString& Value);
    QChar PartSeparator() const;
    void SetPartSeparator(QChar Value);
    QString Parts(int Index) const;
    int PartCount() const;
    int PartIndex() const;
    bool Segmented() const { return FParts != nullptr; }
    int ListLength() const;
    bool DroppedDown() const;
    void SetDroppedDown(bool Value);
    QString CurrentPart() const { return FPart; }

    TPopupListBox* DropList() const { return FDropList; }
    QTimer* LookupTimer() { return &FExtTrig; }

    virtual void DropListClick();
    virtual void DropListExit();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    void UpdatePart();
    void UserEdited();
    void LookupTimer_Timeout();
    void RestoreState();
    void Beep();
    void SaveState();

    TPopupListBox* FDropList;
    TEditState FEditState;
    QTimer FExtTrig;
    TStringHistory* FHistory = nullptr;
    bool FLocalChange = false;
    std::function<void()> FOnEscLookup;
    TTextLookupEvent FOnLookup;
    QString FPart;
    int FPartIndex = -1;
    std::unique_ptr<TStringList> FParts;
};
