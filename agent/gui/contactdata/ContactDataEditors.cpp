/*
 * Binds a labelled editor to one contact-data item and carries text both ways. SetContactData
 * loads the item into the editor and marks it saved; an edit by the agent goes through
 * EditorChange, which stores the text into the item and raises OnChange if the item then counts as
 * changed. SaveContactData sends the item and waits in a nested event loop, during which the
 * editor can be unbound, typed in or deleted. The three concrete forms supply the widget, its
 * signals and its colouring; the item itself is not owned.
 */
#include "agent/gui/contactdata/ContactDataEditors.h"

#include "agent/gui/contactdata/ContactDataAgentU.h"
#include "agent/core/QxAgentU.h"

#include "QxCommon/LogU.h"
#include "agent/gui/contactdata/ContactDataAgentIntf.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ValueSetU.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr int MaxChars = 512;

// A static inside a function exists from the first call on, so the slot can be used during the
// start-up of other static objects too. The pointer is not owned.
IContactDataAgent*& AgentSlot()
{
    static IContactDataAgent* agent = nullptr;
    return agent;
}

} // namespace

IContactDataAgent* ContactDataAgent()
{
    // Nothing of one's own set: the registered agent object, once there is one.
    if (IContactDataAgent* set = AgentSlot())
        return set;
    // Built without an agent of its own, it asks for the registered one at each call and so never
    // holds a stale pointer.
    static TContactDataAgent running;
    return QxAgent() ? &running : nullptr;
}
void SetContactDataAgent(IContactDataAgent* Value) { AgentSlot() = Value; }

TBaseControlFrm::TBaseControlFrm(QWidget* Parent) : QFrame(Parent), Label1(new QLabel(this))
{
    Label1->move(16, 8);
}

void TBaseControlFrm::SetEnabled(bool Value)
{
    FEnabled = Value;
    // The label stays in the window's text colour: a read-only field's name must stay readable
    // (the disabled grey is about 1.6:1 on the panel); the editor shows that it is read-only.
    SetEditorEnabled(Value);
    // The flag keeps its value; the call is for the overrides, which repaint the editor. It has to
    // follow SetEditorEnabled because the colour depends on the read-only state just set.
    MarkMissingData(FMissingData);
}

bool TBaseControlFrm::CheckChangedData()
{
    if (!FContactData)
        return false;
    // The item is written even if it turns out unchanged, so it always holds the text last
    // checked.
    FContactData->SetGUIValue(GetEditorText());
    return FContactData->IsChanged();
}

void TBaseControlFrm::SetContactData()
{
    if (!FContactData)
        return;
    // The label names its editor to a screen reader; an "&" in the name stays text, no mnemonic.
    Label1->setText(QString(FContactData->GuiName()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    Label1->setBuddy(Editor());
    Label1->adjustSize();
    SetEditorText(FContactData->GUIValue());
    // Comes last: what was just loaded is the reference against which later edits count as
    // changes.
    FContactData->SetSaved();
}

bool TBaseControlFrm::SaveContactData(int ContactID)
{
    if (!FContactData)
        return false;
    // Nothing to send counts as success, so the server is not troubled.
    if (!FContactData->IsChanged())
        return true;
    IContactDataAgent* agent = ContactDataAgent();
    // Key and value are copied before the wait, because the item may be unbound and freed by the
    // time the answer comes; the log line below still needs them.
    const QString key = FContactData->DBName();
    const QString sent = FContactData->Value();
    MChangeContactDataKey msg(ContactID, key, sent);
    QPointer<TBaseControlFrm> self(this);
    FSaving = true;
    const bool ok = agent && agent->SendLockAndWait(msg);
    // The nested event loop may have deleted this editor. From here on no member may be touched
    // unless the pointer still stands.
    if (!self)
        return ok;
    FSaving = false;
    // The editor can survive the wait and still have lost its item through Unbind.
    if (!FContactData)
        return ok;
    // Typing during the wait changed the item again: that text is still to be sent.
    if (ok && FContactData->Value() == sent)
        FContactData->SetSaved();
    if (!ok)
        Log(TLogType::Error, QString::fromLatin1(metaObject()->className()), QStringLiteral("SaveContactData"),
            QStringLiteral("Failed to change contact data"), {key, sent});
    return ok;
}

void TBaseControlFrm::SetFocus() { setFocus(); }

void TBaseControlFrm::EditorChange()
{
    if (CheckChangedData() && OnChange)
        OnChange(this);
}

void TBaseControlFrm::EditorExit()
{
    if (OnExit)
        OnExit(this);
}

// Each form installs this filter on its inner widget, since the focus leaves that widget and not
// the frame. The event is passed on, so the widget still handles it itself.
bool TBaseControlFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Editor() && Event->type() == QEvent::FocusOut)
        EditorExit();
    return QFrame::eventFilter(Watched, Event);
}

// A missing value outranks read-only, and read-only outranks the normal colour. The colours come
// from the frame's own palette, not from the editor's, which may already have been changed here.
void TBaseControlFrm::PaintEditor(QWidget* Editor, bool ReadOnly)
{
    // Setting a palette or font polishes the editor again: only a real change is set.
    const QColor base = FMissingData ? MissingColour()
                        : ReadOnly   ? palette().color(QPalette::Button)
                                     : palette().color(QPalette::Base);
    if (Editor->palette().color(QPalette::Base) != base) {
        QPalette pal = Editor->palette();
        pal.setColor(QPalette::Base, base);
        // A pick list shows its face in the button colour.
        if (qobject_cast<QComboBox*>(Editor))
            pal.setColor(QPalette::Button, FMissingData ? base : palette().color(QPalette::Button));
        Editor->setPalette(pal);
    }
    // The font is corrected in both directions, so the italics go away once the item no longer
    // uses the stored text.
    const bool italic = FContactData && FContactData->UsingDbName();
    if (Editor->font().italic() != italic) {
        QFont f = Editor->font();
        f.setItalic(italic);
        Editor->setFont(f);
    }
}

// One-line edit ---------------------------------------------------------------------------------

TEditFrm::TEditFrm(QWidget* Parent) : TBaseControlFrm(Parent), Edit1(new QLineEdit(this))
{
    resize(318, 25);
    setFixedHeight(25);
    Label1->move(3, 3);
    Edit1->setGeometry(176, 0, 136, 21);
    Edit1->setMaxLength(MaxChars);
    Edit1->installEventFilter(this);
    // textEdited stays silent on setText, so loading a value does not look like typing.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { EditorChange(); });
}

// 176 leaves room for the label and 6 is the right margin: at the initial width of 318 the edit
// gets 318 - 176 - 6 = 136. It never gets narrower than 20.
void TEditFrm::resizeEvent(QResizeEvent*) { Edit1->setGeometry(176, 0, qMax(20, width() - 176 - 6), 21); }
// Enabling cannot open a locked field; the entry principle must therefore be set before
// SetEnabled.
void TEditFrm::SetEditorEnabled(bool Value) { Edit1->setReadOnly(!(Value && FEntryPrinciple != epLocked)); }
QString TEditFrm::GetEditorText() const { return Edit1->text(); }
void TEditFrm::SetEditorText(const QString& Value) { Edit1->setText(Value); }
QWidget* TEditFrm::Editor() const { return Edit1; }

void TEditFrm::MarkMissingData(bool Value)
{
    TBaseControlFrm::MarkMissingData(Value);
    // Painted after the base has stored the flag, because PaintEditor reads it.
    PaintEditor(Edit1, Edit1->isReadOnly());
}

void TEditFrm::SetContactData()
{
    TBaseControlFrm::SetContactData();
    Edit1->setReadOnly(FEntryPrinciple == epLocked);
    // A filled or locked field cannot be missing input. An empty, editable one keeps the mark it
    // had.
    if ((FContactData && !FContactData->GUIValue().isEmpty()) || Edit1->isReadOnly())
        MarkMissingData(false);
}

void TEditFrm::SetFocus()
{
    setFocus();
    Edit1->setFocus();
}

// Memo --------------------------------------------------------------------------------------------

TMemoFrm::TMemoFrm(QWidget* Parent) : TBaseControlFrm(Parent), Memo1(new QPlainTextEdit(this))
{
    resize(442, 41);
    Label1->move(3, 0);
    Memo1->setGeometry(3, 16, 436, 21);
    // Tab moves on to the next field instead of writing a tab character into the text.
    Memo1->setTabChangesFocus(true);
    Memo1->installEventFilter(this);
    // textChanged also fires for text set by the program; FSettingText filters that out.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { MemoChanged(); });
}

// The label takes the top 16 and 4 stay free below, so the initial height of 41 leaves 21 for the
// text.
void TMemoFrm::resizeEvent(QResizeEvent*) { Memo1->setGeometry(3, 16, qMax(20, width() - 6), qMax(21, height() - 20)); }
void TMemoFrm::SetEditorEnabled(bool Value) { Memo1->setReadOnly(!(Value && FEntryPrinciple != epLocked)); }
QString TMemoFrm::GetEditorText() const { return Memo1->toPlainText(); }
QWidget* TMemoFrm::Editor() const { return Memo1; }

// Text beyond FMaxData is dropped here without notice to the panel.
void TMemoFrm::SetEditorText(const QString& Value)
{
    FSettingText = true;
    Memo1->setPlainText(Value.left(FMaxData));
    FSettingText = false;
}

void TMemoFrm::SetMaxData(int Value)
{
    FMaxData = Value;
    // Lowering the limit cuts a text that is already too long, at its end and without raising
    // OnChange.
    if (Memo1->toPlainText().size() > Value)
        SetEditorText(Memo1->toPlainText());
}

void TMemoFrm::MemoChanged()
{
    if (FSettingText)
        return;
    // A plain text edit has no length limit of its own: the overflow is cut where it was typed.
    const QString text = Memo1->toPlainText();
    if (text.size() > FMaxData) {
        QTextCursor c = Memo1->textCursor();
        const int over = int(text.size()) - FMaxData;
        // With a limit of 512, pasting 5 characters into a text of 510 gives 515, so over is 3. If
        // the cursor then stands at 105, characters 102 to 104 go: the end of the paste, not the
        // end of the text. The lower bound of 0 covers a cursor nearer to the start than the
        // overflow is long.
        const int pos = qMax(0, c.position() - over);
        // Removing text fires textChanged again; the flag keeps this method from running inside
        // itself, and EditorChange then sees the shortened text once.
        FSettingText = true;
        c.setPosition(pos);
        c.setPosition(pos + over, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        FSettingText = false;
    }
    EditorChange();
}

void TMemoFrm::MarkMissingData(bool Value)
{
    TBaseControlFrm::MarkMissingData(Value);
    PaintEditor(Memo1, Memo1->isReadOnly());
}

void TMemoFrm::SetContactData()
{
    TBaseControlFrm::SetContactData();
    Memo1->setReadOnly(FEntryPrinciple == epLocked);
    if ((FContactData && !FContactData->GUIValue().isEmpty()) || Memo1->isReadOnly())
        MarkMissingData(false);
}

void TMemoFrm::SetFocus() { Memo1->setFocus(); }

// Pick list ---------------------------------------------------------------------------------------

TComboFrm::TComboFrm(QWidget* Parent) : TBaseControlFrm(Parent), ComboBox1(new QComboBox(this))
{
    resize(443, 25);
    setFixedHeight(25);
    Label1->move(3, 4);
    ComboBox1->setGeometry(176, 0, 260, 21);
    ComboBox1->setEditable(false);
    ComboBox1->installEventFilter(this);
    // activated is sent only when the user picks an entry, not when the index is set by the
    // program.
    connect(ComboBox1, &QComboBox::activated, this, [this] { EditorChange(); });
}

void TComboFrm::resizeEvent(QResizeEvent*) { ComboBox1->setGeometry(176, 0, qMax(20, width() - 176 - 7), 21); }
void TComboFrm::SetEditorEnabled(bool Value) { ComboBox1->setEnabled(Value); }
QString TComboFrm::GetEditorText() const { return ComboBox1->currentText(); }
QWidget* TComboFrm::Editor() const { return ComboBox1; }

void TComboFrm::SetEditorText(const QString& Value)
{
    int i = ComboBox1->findText(Value, Qt::MatchExactly);
    // A stored value outside the value set is appended, so it is displayed instead of lost. An
    // empty value without an empty entry leaves index -1, nothing selected.
    if (i < 0 && !Value.isEmpty()) {
        ComboBox1->addItem(Value);
        i = ComboBox1->count() - 1;
    }
    ComboBox1->setCurrentIndex(i);
}

void TComboFrm::SetValueSet(TValueSet* Value)
{
    FValueSet = Value;
    FEmptyAdded = false;
    if (!Value)
        return;
    QStringList texts;
    for (TQxObject* v : Value->Values())
        texts << v->GuiName();
    ComboBox1->addItems(texts);
}

// Gives the agent a way to clear the value. The entry goes in front, whatever the list already
// holds.
void TComboFrm::AddEmpty()
{
    ComboBox1->insertItem(0, QString());
    FEmptyAdded = true;
}

void TComboFrm::MarkMissingData(bool Value)
{
    TBaseControlFrm::MarkMissingData(Value);
    PaintEditor(ComboBox1, false);
}

void TComboFrm::SetContactData()
{
    TBaseControlFrm::SetContactData();
    // The mark is dropped even for an empty value; whoever loads the item has to set it again
    // where the value is mandatory.
    MarkMissingData(false);
}

void TComboFrm::SetFocus()
{
    setFocus();
    if (ComboBox1->isEnabled())
        ComboBox1->setFocus();
}
