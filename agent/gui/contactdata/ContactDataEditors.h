#pragma once
// One labelled editor bound to one contact-data item, in three forms: a one-line edit, a memo and
// a pick list. Only the agent's own edits raise OnChange; text set by the program never does.

#include "agent/model/CSTContactDataPanelU.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TQxContactData;
class TValueSet;

class TBaseControlFrm : public QFrame {
    Q_OBJECT
public:
    using TNotify = std::function<void(TBaseControlFrm* Sender)>;

    explicit TBaseControlFrm(QWidget* Parent);

    // The colour of a missing mandatory value.
    static QColor MissingColour() { return QColor(0xFF, 0xD5, 0xD7); }

    TQxContactData* ContactData() const { return FContactData; }
    void SetContactDataItem(TQxContactData* Value) { FContactData = Value; }
    // Drops the item (it is about to be freed): nothing reads it afterwards.
    void Unbind() { FContactData = nullptr; OnChange = nullptr; OnExit = nullptr; }

    QString EditorValue() const { return GetEditorText(); }
    void SetEditorValue(const QString& Value) { SetEditorText(Value); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TEntryPrinciple EntryPrinciple() const { return FEntryPrinciple; }
    void SetEntryPrinciple(TEntryPrinciple Value) { FEntryPrinciple = Value; }
    bool MissingData() const { return FMissingData; }
    QLabel* Label() const { return Label1; }

    virtual void MarkMissingData(bool Value) { FMissingData = Value; }
    // Stores the editor text into the item; whether the item is now changed.
    virtual bool CheckChangedData();
    // Label, shown value and saved state from the item.
    virtual void SetContactData();
    // Sends a changed item and waits for the server; false when that failed. A save that returns
    // after the editor is gone stops there.
    bool SaveContactData(int ContactID);
    // A save of this editor is waiting for the server.
    bool Saving() const { return FSaving; }
    virtual void SetFocus();

    TNotify OnChange;
    TNotify OnExit;

protected:
    virtual void SetEditorEnabled(bool Value) = 0;
    virtual QString GetEditorText() const = 0;
    virtual void SetEditorText(const QString& Value) = 0;
    virtual QWidget* Editor() const = 0;

    void EditorChange();
    void EditorExit();
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Read-only colour, missing colour or the normal one, and italics for a text kept as stored.
    void PaintEditor(QWidget* Editor, bool ReadOnly);

    QLabel* Label1;
    TQxContactData* FContactData = nullptr;
    bool FEnabled = false;
    TEntryPrinciple FEntryPrinciple = epOptional;
    bool FMissingData = false;
    bool FSaving = false;
};

class TEditFrm : public TBaseControlFrm {
    Q_OBJECT
public:
    explicit TEditFrm(QWidget* Parent);
    QLineEdit* Edit1;

    void MarkMissingData(bool Value) override;
    void SetContactData() override;
    void SetFocus() override;

protected:
    void SetEditorEnabled(bool Value) override;
    QString GetEditorText() const override;
    void SetEditorText(const QString& Value) override;
    QWidget* Editor() const override;
    void resizeEvent(QResizeEvent* Event) override;
};

class TMemoFrm : public TBaseControlFrm {
    Q_OBJECT
public:
    explicit TMemoFrm(QWidget* Parent);
    QPlainTextEdit* Memo1;

    int MaxData() const { return FMaxData; }
    void SetMaxData(int Value);
    void MarkMissingData(bool Value) override;
    void SetContactData() override;
    void SetFocus() override;

protected:
    void SetEditorEnabled(bool Value) override;
    QString GetEditorText() const override;
    void SetEditorText(const QString& Value) override;
    QWidget* Editor() const override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void MemoChanged();
    int FMaxData = 512;
    bool FSettingText = false;
};

class TComboFrm : public TBaseControlFrm {
    Q_OBJECT
public:
    explicit TComboFrm(QWidget* Parent);
    QComboBox* ComboBox1;

    TValueSet* ValueSet() const { return FValueSet; }
    void SetValueSet(TValueSet* Value);
    bool EmptyAdded() const { return FEmptyAdded; }
    void AddEmpty();
    void MarkMissingData(bool Value) override;
    void SetContactData() override;
    void SetFocus() override;

protected:
    void SetEditorEnabled(bool Value) override;
    QString GetEditorText() const override;
    void SetEditorText(const QString& Value) override;
    QWidget* Editor() const override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    TValueSet* FValueSet = nullptr;
    bool FEmptyAdded = false;
};
