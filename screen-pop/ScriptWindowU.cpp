/*
 * A script editor within the main window: it shows rule files next to the log and the key/value
 * list, edits and saves them, and runs the open one as a trial pop. The constructor creates the
 * actions; Build must follow before they are used, since it creates the script view and menus they
 * work on. ShowScript loads a file and keeps its name and encoding, SaveScript writes the view
 * back with them, and RunScript1 runs the file from disk, not the view's text. ShowScript,
 * SetScriptFolder, RunScript1 and Exit first go through AskSaveScriptChanges. FSimulatingPop
 * blocks a second run while a script's box keeps the event loop going. Failures in loading, saving
 * and running end as lines in the form's log.
 */
#include "screen-pop/ScriptWindowU.h"

#include "QxCommon/ClassesU.h"
#include "QxCommon/CodePagesU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/WinPath.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/vbscript/VbVariant.h"
#include "screen-pop/QxRegistryU.h"
#include "screen-pop/QxVistrel_Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBlock>

// --- Find ----------------------------------------------------------------------------------------

// A non-modal find dialog over the script view.
class TFindDialog : public QDialog {
public:
    // The dialog is a child of the view's window, so it is deleted with that window and FView is
    // not used after it.
    TFindDialog(QPlainTextEdit* View, const QString& Title, bool Swedish) : QDialog(View->window()), FView(View)
    {
        setWindowTitle(Title);
        setModal(false);
        auto* layout = new QHBoxLayout(this);
        FText = new QLineEdit(this);
        FCase = new QCheckBox(Swedish ? QStringLiteral("Matcha gemener/VERSALER") : QStringLiteral("Match case"), this);
        auto* next = new QPushButton(Swedish ? QStringLiteral("Sök nästa") : QStringLiteral("Find next"), this);
        // As the default button it also answers Enter in the text field.
        next->setDefault(true);
        layout->addWidget(FText);
        layout->addWidget(FCase);
        layout->addWidget(next);
        connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    }
    QLineEdit* Text() const { return FText; }
    // Searches forward from the view's caret and selects the match, so repeated calls step through
    // the text. At the end it returns false and does not start over from the top.
    bool FindNext()
    {
        QTextDocument::FindFlags flags;
        if (FCase->isChecked())
            flags |= QTextDocument::FindCaseSensitively;
        return FView->find(FText->text(), flags);
    }

private:
    // Not owned; the view belongs to the script window's splitter.
    QPlainTextEdit* FView;
    QLineEdit* FText;
    QCheckBox* FCase;
};

namespace {

// Keys of the key/value list are unique ignoring case: an edit to a key another row has is not
// taken.
class TUniqueKeyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override
    {
        // Column 0 holds the keys; values in other columns may repeat. Returning before the base
        // call leaves the model with the key it had.
        if (Index.column() == 0) {
            const QString key = static_cast<QLineEdit*>(Editor)->text();
            // The edited row is skipped, so a key may change its own case: "phone" to "Phone" is
            // taken, but not when another row has "PHONE". Empty keys may repeat; ActionRunScript
            // passes over them.
            for (int row = 0; row < Model->rowCount(); ++row)
                if (row != Index.row()
                    && Model->index(row, 0).data().toString().compare(key, Qt::CaseInsensitive) == 0 && !key.isEmpty())
                    return;
        }
        QStyledItemDelegate::setModelData(Editor, Model, Index);
    }
};

// Lets a file name be appended directly, and makes "/a" and "/a/" compare as the same folder.
QString WithSlash(const QString& Folder)
{
    return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// Turns the text into the file's bytes, with the byte order mark where the encoding has one.
// Encoding is in and out: it changes when the text does not fit, and the caller must keep the new
// value for later saves.
QByteArray Encode(const QString& Text, TRuleFileEncoding& Encoding)
{
    switch (Encoding) {
    case TRuleFileEncoding::Ansi:
        // Ansi is kept only when the whole text fits the code page; one character outside it moves
        // the whole file to UTF-8, and the mark added then identifies the encoding.
        if (StringInCodePage(Text, CP_ACP))
            return StringToAnsi(Text);
        // A character the code page lacks would become "?": the file becomes UTF-8 instead.
        Encoding = TRuleFileEncoding::Utf8Bom;
        return QByteArrayLiteral("\xEF\xBB\xBF") + Text.toUtf8();
    case TRuleFileEncoding::Utf8:
        return Text.toUtf8();
    case TRuleFileEncoding::Utf8Bom:
        return QByteArrayLiteral("\xEF\xBB\xBF") + Text.toUtf8();
    case TRuleFileEncoding::Utf16LE:
    case TRuleFileEncoding::Utf16BE: {
        const bool le = Encoding == TRuleFileEncoding::Utf16LE;
        QByteArray bytes = le ? QByteArrayLiteral("\xFF\xFE") : QByteArrayLiteral("\xFE\xFF");
        // Works on UTF-16 code units, so a character outside the basic plane is written as its two
        // surrogates in order. "å" (U+00E5) becomes E5 00 in little endian and 00 E5 in big
        // endian.
        for (QChar c : Text) {
            const char lo = static_cast<char>(c.unicode() & 0xFF), hi = static_cast<char>(c.unicode() >> 8);
            bytes.append(le ? lo : hi);
            bytes.append(le ? hi : lo);
        }
        return bytes;
    }
    }
    // Reached only for a value outside the enumeration.
    return Text.toUtf8();
}

// Only the last extension is dropped: "a.b.exe" gives "a.b". SetScriptFolder builds the folder's
// .vbs and .js names from it.
QString ProgramBaseName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

} // namespace

// --- Texts, dialogs, comment lines ---------------------------------------------------------------

TScriptWindowTexts TScriptWindowTexts::For(bool Swedish)
{
    TScriptWindowTexts t;
    // Both literals are read as UTF-8, which the Swedish letters need.
    const auto s = [Swedish](const char* Sv, const char* En) {
        return Swedish ? QString::fromUtf8(Sv) : QString::fromUtf8(En);
    };
    t.Cut = s("Klipp ut", "Cut");
    t.Copy = s("Kopiera", "Copy");
    t.Paste = s("Klistra in", "Paste");
    t.SelectAll = s("Markera allt", "Select all");
    t.Undo = s("Ångra", "Undo");
    t.Delete = s("Ta bort", "Delete");
    t.Run = s("Kör", "Run");
    t.Save = s("Spara", "Save");
    t.ShowContactKeys = s("Visa kontaktdatanycklar", "Show contact keys");
    t.ShowSessionParams = s("Visa sessionsparametrar", "Show session params");
    t.ViewScript = s("Visa skript", "View script");
    t.ShowScriptEditor = s("Visa skripteditor", "Show script editor");
    t.StartWithTemplate = s("Utgå från mall", "Start with template");
    t.NewScriptPath = s("Ny skriptsökväg ...", "New script path ...");
    t.ToggleComment = s("Växla kommentar", "Toggle comment");
    t.GotoLine = s("Gå till rad ...", "Goto line ...");
    t.Find = s("Sök...", "Find...");
    t.ChooseScript = s("Välj skript för Screen pop från Ixo Merovan", "Choose script for Screen pop from Ixo Merovan");
    t.SaveChanges = s("Spara dina skriptändringar?", "Save your script changes?");
    t.ChooseScriptDir = QStringLiteral("Välj skriptkatalog");
    return t;
}

// Returns nothing when the user cancels, so callers can leave their state as it was.
std::optional<QString> TWidgetScriptWindowDialogs::OpenScriptFile(const QString& Dir)
{
    QFileDialog dialog(nullptr, QString(), Dir, QString::fromLatin1(ScriptFileFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = QString::fromLatin1(ScriptFileFilter).split(QStringLiteral(";;"));
    // Preselects the second filter of the list; value() gives an empty string instead of failing
    // if there are fewer than two.
    dialog.selectNameFilter(filters.value(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> TWidgetScriptWindowDialogs::BrowseForFolder(const QString& Title, const QString& Root)
{
    // Application-modal without an owner, as the system's folder browser was; the window that
    // was active gets the focus back.
    QPointer<QWidget> active = QApplication::activeWindow();
    // Root is a Windows path such as "C:\" and is translated first, because the Qt dialog needs a
    // local one.
    const QString folder = QFileDialog::getExistingDirectory(nullptr, Title, WinPathToLocal(Root),
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // The dialog ran an event loop in which the window may have been deleted; the QPointer is null
    // then.
    if (active)
        active->activateWindow();
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

// Cancel gives no value, while OK on an empty field gives an empty string; GotoLine treats the two
// differently.
std::optional<QString> TWidgetScriptWindowDialogs::InputBox(const QString& Title, const QString& Prompt,
                                                           const QString& Default)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), Title, Prompt, QLineEdit::Normal, Default, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

// Any language other than "JS" is read as VBScript. The blank after "rem" is part of the test, so
// "remark = 1" is code.
bool IsCommentLine(const QString& Line, const QString& Language)
{
    qsizetype i = 0;
    // Skips everything up to and including the blank, thus tabs and other control characters too.
    while (i < Line.size() && Line.at(i) <= QLatin1Char(' '))
        ++i;
    const QString rest = Line.mid(i);
    if (Language == QStringLiteral("JS"))
        return rest.startsWith(QStringLiteral("//"));
    return rest.startsWith(QLatin1Char('\'')) || rest.startsWith(QStringLiteral("rem "), Qt::CaseInsensitive);
}

// Works on one line without its line end. A new marker goes in the first column, before any
// indentation, so "  x" becomes "//  x" in JS and "'  x" in VBScript.
QString ToggleCommentLine(const QString& Line, const QString& Language)
{
    const bool comment = IsCommentLine(Line, Language);
    QString s = Line;
    if (Language == QStringLiteral("JS")) {
        if (!comment)
            return QStringLiteral("//") + s;
        // Only blanks can stand before the first "//" here, since IsCommentLine said yes. The
        // indentation stays: "  //x" becomes "  x", and a later "//" in the line is left alone.
        return s.remove(s.indexOf(QStringLiteral("//")), 2);
    }
    if (!comment)
        return QLatin1Char('\'') + s;
    if (s.startsWith(QLatin1Char('\'')))
        return s.mid(1);
    const qsizetype rem = s.indexOf(QStringLiteral("rem "));
    return rem < 0 ? s : s.remove(rem, 4);
}

// The VBScript and the JScript template come in one list, one after the other, whatever language
// the open script has. AddTemplate joins the lines.
QStringList ScriptTemplateLines()
{
    return {QStringLiteral("'VBScript mall"),
            QStringLiteral("function Vistrel()"),
            QStringLiteral("  'tbd ... fyll på med VBScriptkod"),
            QString(),
            QStringLiteral("  'Params - objekt för kontaktdata"),
            QStringLiteral("  'SessionParams - objekt för globala variabler"),
            QStringLiteral("end function"),
            QString(),
            QString(),
            QStringLiteral("//JScript mall"),
            QStringLiteral("function Vistrel()"),
            QStringLiteral("{"),
            QStringLiteral("  //tbd ... fyll på med JScriptkod"),
            QString(),
            QStringLiteral("  //Params - objekt för kontaktdata"),
            QStringLiteral("  //SessionParams - objekt för globala variabler"),
            QStringLiteral("}")};
}

// --- The window ------------------------------------------------------------------------------------

TScriptWindow::TScriptWindow(TForm1& Form, const TScriptWindowTexts& Texts) : QObject(&Form), FForm(Form)
{
    // These two texts are kept because they are needed when a question or folder dialog opens; the
    // others go straight into action captions. The form is this object's parent and deletes it.
    FSaveChangesText = Texts.SaveChanges;
    FChooseScriptDirText = Texts.ChooseScriptDir;
    CreateActions(Texts);
}

TScriptWindow::~TScriptWindow() = default;

// The form owns the action. Adding it to the form as well makes its shortcut work while no menu is
// open; being in a menu alone would not be enough for an action whose menu is never shown.
QAction* TScriptWindow::NewAction(const char* Name, const QString& Caption, const QKeySequence& Shortcut)
{
    auto* a = new QAction(Caption, &FForm);
    a->setObjectName(QString::fromLatin1(Name));
    if (!Shortcut.isEmpty())
        a->setShortcut(Shortcut);
    FForm.addAction(a);
    return a;
}

void TScriptWindow::CreateActions(const TScriptWindowTexts& T)
{
    EditCut1 = NewAction("EditCut1", T.Cut, QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopy1 = NewAction("EditCopy1", T.Copy, QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste1 = NewAction("EditPaste1", T.Paste, QKeySequence(Qt::CTRL | Qt::Key_V));
    EditSelectAll1 = NewAction("EditSelectAll1", T.SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A));
    EditUndo1 = NewAction("EditUndo1", T.Undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
    EditDelete1 = NewAction("EditDelete1", T.Delete, QKeySequence(Qt::Key_Delete));
    ActionRunScript1 = NewAction("ActionRunScript1", T.Run, QKeySequence(Qt::CTRL | Qt::Key_E));
    ActionSaveScript1 = NewAction("ActionSaveScript1", T.Save, QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionViewValueEditor = NewAction("ActionViewValueEditor", T.ShowContactKeys);
    ActionViewSessionParams = NewAction("ActionViewSessionParams", T.ShowSessionParams);
    // The captions of these two stay empty until SetScriptFolder fills in the full file names.
    ActionViewScript1 = NewAction("ActionViewScript1", QString());
    ActionViewScript2 = NewAction("ActionViewScript2", QString());
    ActionViewScript3 = NewAction("ActionViewScript3", T.ViewScript);
    ActionViewScriptEditor = NewAction("ActionViewScriptEditor", T.ShowScriptEditor);
    ActionAddTemplate = NewAction("ActionAddTemplate", T.StartWithTemplate);
    ActionSetScriptPath = NewAction("ActionSetScriptPath", T.NewScriptPath);
    ActionToggleCommentSelection = NewAction("ActionToggleCommentSelection", T.ToggleComment);
    ActionGotoLine = NewAction("ActionGotoLine", T.GotoLine, QKeySequence(Qt::CTRL | Qt::Key_G));
    SearchFind1 = NewAction("SearchFind1", T.Find, QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionSelectScriptFileEdge = NewAction("ActionSelectScriptFileEdge", T.ChooseScript);

    ActionViewValueEditor->setCheckable(true);
    ActionViewScript1->setCheckable(true);
    ActionViewScript2->setCheckable(true);
    // The folder's own scripts and a new folder are reached from no menu the user can open.
    ActionSetScriptPath->setVisible(false);
    ActionSetScriptPath->setEnabled(false);

    // Each edit action asks EditTarget at the moment it fires, so one set of actions serves both
    // the log and the script view.
    connect(EditCut1, &QAction::triggered, this, [this] {
        if (QPlainTextEdit* v = EditTarget())
            v->cut();
    });
    connect(EditCopy1, &QAction::triggered, this, [this] {
        if (QPlainTextEdit* v = EditTarget())
            v->copy();
    });
    connect(EditPaste1, &QAction::triggered, this, [this] {
        if (QPlainTextEdit* v = EditTarget())
            v->paste();
    });
    connect(EditSelectAll1, &QAction::triggered, this, [this] {
        if (QPlainTextEdit* v = EditTarget())
            v->selectAll();
    });
    connect(EditUndo1, &QAction::triggered, this, [this] {
        if (QPlainTextEdit* v = EditTarget())
            v->undo();
    });
    connect(EditDelete1, &QAction::triggered, this, [this] {
        QPlainTextEdit* v = EditTarget();
        // The cursor is a copy, but it edits the document itself and so bypasses the widget's
        // read-only state; that is why the check above is needed.
        if (v && !v->isReadOnly())
            v->textCursor().removeSelectedText();
    });
    connect(ActionRunScript1, &QAction::triggered, this, [this] { RunScript1(); });
    connect(ActionSaveScript1, &QAction::triggered, this, [this] { SaveScript(); });
    // Listens to toggled, so a setChecked from code shows or hides the list too. The two script
    // actions below listen to triggered instead: ShowScript and SetScriptFolder set their check
    // marks, and toggled would call ShowScript again from there.
    connect(ActionViewValueEditor, &QAction::toggled, this, [this](bool On) { ViewValueEditor(On); });
    connect(ActionViewSessionParams, &QAction::triggered, this, [this] { ViewSessionParams(); });
    // The caption is also the file name to open, so a change to how the caption is shown changes
    // which file is loaded.
    connect(ActionViewScript1, &QAction::triggered, this,
            [this] { ShowScript(ActionViewScript1->text(), ActionViewScript1, false); });
    connect(ActionViewScript2, &QAction::triggered, this,
            [this] { ShowScript(ActionViewScript2->text(), ActionViewScript2, false); });
    connect(ActionViewScript3, &QAction::triggered, this, [this] { ViewScript3(); });
    connect(ActionAddTemplate, &QAction::triggered, this, [this] { AddTemplate(); });
    connect(ActionSetScriptPath, &QAction::triggered, this, [this] { SetScriptPath(); });
    connect(ActionToggleCommentSelection, &QAction::triggered, this, [this] { ToggleCommentSelection(); });
    connect(ActionGotoLine, &QAction::triggered, this, [this] { GotoLine(); });
    connect(SearchFind1, &QAction::triggered, this, [this] { Find(); });
    connect(ActionSelectScriptFileEdge, &QAction::triggered, this, [this] { SelectScriptFileEdge(); });
}

// Takes the form's log view, value list and actions and arranges them: the log above the script
// view on the left, the values on the right. The splitters become parents of the widgets. The
// returned splitter has no parent itself, so the caller must place it in one.
QWidget* TScriptWindow::Build(QPlainTextEdit* Log, QTableWidget* Values, QAction* Close, QAction* Exit,
                              QAction* LogToScreen)
{
    MemoLog = Log;
    ValueListEditor = Values;
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter2 = new QSplitter(Qt::Vertical, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->addWidget(MemoLog);
    MemoViewScript = new QPlainTextEdit(Splitter2);
    MemoViewScript->setObjectName(QStringLiteral("MemoViewScript"));
    Splitter1->addWidget(ValueListEditor);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    MemoLog->setFont(fixed);
    MemoViewScript->setFont(fixed);
    // No wrap: a line of the view is a line of the file, which the caret's line number relies on.
    MemoViewScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoViewScript->setTabChangesFocus(false);
    // While the find dialog is the active window, the script view is drawn with the inactive
    // colours. Giving these the active highlight keeps the match it selected easy to see.
    QPalette pal = MemoViewScript->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    MemoViewScript->setPalette(pal);
    MemoViewScript->hide();

    // The table does not take ownership of a delegate; the parent given here deletes it.
    ValueListEditor->setItemDelegate(new TUniqueKeyDelegate(ValueListEditor));
    ValueListEditor->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);

    BuildMenus(Close, Exit, LogToScreen);
    for (QWidget* w : {static_cast<QWidget*>(MemoLog), static_cast<QWidget*>(ValueListEditor)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // popup returns at once, unlike exec, so no nested event loop runs while the menu is open.
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& P) { FLogMenu->popup(w->mapToGlobal(P)); });
    }
    MemoViewScript->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MemoViewScript, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { FScriptMenu->popup(MemoViewScript->mapToGlobal(P)); });

    // Must be set before UpdateEditActions is first called, so that EditTarget has a view to
    // return before either has had the focus.
    FLastTextView = MemoLog;
    for (QPlainTextEdit* v : {MemoLog, MemoViewScript}) {
        connect(v, &QPlainTextEdit::selectionChanged, this, [this] { UpdateEditActions(); });
        connect(v, &QPlainTextEdit::undoAvailable, this, [this] { UpdateEditActions(); });
    }
    // Focus going anywhere else, such as to the value list, leaves FLastTextView alone: the edit
    // actions then still act on the text view used last.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
        if (Now == MemoLog || Now == MemoViewScript) {
            FLastTextView = static_cast<QPlainTextEdit*>(Now);
            UpdateEditActions();
        }
    });
    UpdateEditActions();

    // Comes last, since it clears the script view and sets captions. The new view is unmodified,
    // so no save question appears during the start.
    SetScriptFolder(QCoreApplication::applicationDirPath());
    return Splitter1;
}

// Close, Exit and LogToScreen are created by the caller; the rest comes from CreateActions, which
// must have run.
void TScriptWindow::BuildMenus(QAction* Close, QAction* Exit, QAction* LogToScreen)
{
    // One debug menu serves as submenu of both context menus, so its check marks agree in both.
    FDebugMenu = new QMenu(QStringLiteral("Debug"), &FForm);
    FDebugMenu->addAction(ActionViewSessionParams);
    FDebugMenu->addAction(ActionViewValueEditor);
    FDebugMenu->addAction(LogToScreen);
    FDebugMenu->addAction(ActionViewScript3);
    QMenu* visa = FDebugMenu->addMenu(QStringLiteral("Visa"));
    visa->addAction(ActionViewScript1);
    visa->addAction(ActionViewScript2);
    visa->menuAction()->setVisible(false);
    visa->menuAction()->setEnabled(false);

    FLogMenu = new QMenu(&FForm);
    FLogMenu->setObjectName(QStringLiteral("LogMenu"));
    FLogMenu->addAction(Close);
    FLogMenu->addSeparator();
    FLogMenu->addAction(EditCopy1);
    FLogMenu->addAction(EditSelectAll1);
    FLogMenu->addSeparator();
    FLogMenu->addMenu(FDebugMenu);
    FLogMenu->addAction(ActionSelectScriptFileEdge);
    FLogMenu->addSeparator();
    FLogMenu->addAction(Exit);

    FScriptMenu = new QMenu(&FForm);
    FScriptMenu->setObjectName(QStringLiteral("ScriptMenu"));
    FScriptMenu->addAction(ActionRunScript1);
    FScriptMenu->addAction(ActionSaveScript1);
    FScriptMenu->addMenu(FDebugMenu);
    FScriptMenu->addAction(ActionAddTemplate);
    FScriptMenu->addAction(ActionSetScriptPath);
    FScriptMenu->addSeparator();
    FScriptMenu->addAction(Close);
    FScriptMenu->addSeparator();
    FScriptMenu->addAction(EditSelectAll1);
    FScriptMenu->addAction(EditCopy1);
    FScriptMenu->addAction(SearchFind1);
    FScriptMenu->addAction(ActionGotoLine);
    FScriptMenu->addAction(ActionToggleCommentSelection);
    FScriptMenu->addSeparator();
    FScriptMenu->addAction(Exit);
    // A script started elsewhere, such as by a web pop, does not tell this window. The run actions
    // are therefore brought up to date each time a menu opens.
    for (QMenu* m : {FLogMenu, FScriptMenu})
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateRunActions(); });
}

// Replaces the file, folder and input dialogs, for example with ones that answer by themselves.
// The object is not owned and must outlive its use here; null brings the built-in dialogs back.
void TScriptWindow::SetDialogs(IScriptWindowDialogs* Dialogs) { FDialogs = Dialogs; }

IScriptWindowDialogs& TScriptWindow::Dialogs() { return FDialogs ? *FDialogs : FWidgetDialogs; }

// The focused text view, or else the one used last. The result can be null, which callers must
// check.
QPlainTextEdit* TScriptWindow::EditTarget() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == MemoLog || focus == MemoViewScript)
        return static_cast<QPlainTextEdit*>(focus);
    return FLastTextView.data();
}

// Runs on each change of selection, undo state or text view. A read-only view with a selection
// gets just Copy and Select all; an editable one without a selection gets Paste, Select all and,
// if there is something to undo, Undo.
void TScriptWindow::UpdateEditActions()
{
    QPlainTextEdit* v = EditTarget();
    const bool selection = v && v->textCursor().hasSelection();
    const bool editable = v && !v->isReadOnly();
    EditCut1->setEnabled(selection && editable);
    EditCopy1->setEnabled(selection);
    EditPaste1->setEnabled(editable);
    EditUndo1->setEnabled(editable && v->document()->isUndoAvailable());
    // Without a selection Del belongs to the editor (the next character).
    EditDelete1->setEnabled(selection && editable);
    EditSelectAll1->setEnabled(v != nullptr);
}

// True means the caller may go on: nothing was changed, the changes were saved, or the user chose
// not to save. False means only that a wanted save failed. After a "no" the document is still
// marked modified, which RunScript1 relies on.
bool TScriptWindow::AskSaveScriptChanges()
{
    if (!MemoViewScript->document()->isModified())
        return true;
    if (!AskYesNo(FSaveChangesText))
        return true;
    return SaveScript();
}

// Writes the view to the open file. On failure the reason is logged, the view stays modified and
// false is returned, so a later question still offers to save.
bool TScriptWindow::SaveScript()
{
    try {
        // Thrown inside the try so that this case is logged and reported like a failed write.
        if (FActiveScriptName.isEmpty())
            throw Exception(QStringLiteral("No script file is open"));
        // Every line gets an end, the last one too, and ShowScript takes one off again. "a\nb" is
        // written as "a\r\nb\r\n" and read back as "a\nb"; an empty view gives a file with one
        // line end.
        const QStringList lines = MemoViewScript->toPlainText().split(QLatin1Char('\n'));
        QString text;
        for (const QString& l : lines)
            text += l + QStringLiteral("\r\n");
        TRuleFileEncoding encoding = FActiveEncoding;
        const QByteArray bytes = Encode(text, encoding);
        // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
        // write leaves the old script whole.
        QSaveFile file(FActiveScriptName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Exception(QStringLiteral("Cannot save %1: %2").arg(FActiveScriptName, file.errorString()));
        // Taken over only after the commit: Encode may have moved to UTF-8, and a failed save must
        // not change what is known about the file on disk.
        FActiveEncoding = encoding;
        MemoViewScript->document()->setModified(false);
        return true;
    } catch (const std::exception& e) {
        // The program's own exceptions carry a QString message; for others, the bytes of what()
        // are read in the local encoding. The other catch blocks here do the same.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        FForm.LogStr(ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// Points the two fixed script actions at the folder's own files and empties the view. The same
// folder again, or a failed save, changes nothing.
void TScriptWindow::SetScriptFolder(const QString& Folder)
{
    const QString folder = WithSlash(WinPathToLocal(Folder));
    if (folder == FScriptFileDir)
        return;
    // Clearing the view must not lose changes whose save failed.
    if (!AskSaveScriptChanges())
        return;
    FScriptFileDir = folder;
    ActionViewScript1->setText(folder + ProgramBaseName() + QStringLiteral(".vbs"));
    ActionViewScript2->setText(folder + ProgramBaseName() + QStringLiteral(".js"));
    MemoViewScript->setPlainText(QString());
    MemoViewScript->document()->setModified(false);
    ActionViewScript1->setChecked(false);
    ActionViewScript2->setChecked(false);
}

// Loads a file into the view and makes it the one that saving and running act on. ViewAction is
// the action that asked for it and may be null; LogLoaded adds a log line on success.
void TScriptWindow::ShowScript(const QString& FileName, QAction* ViewAction, bool LogLoaded)
{
    // A checkable action has already flipped its mark when it fires, so the mark is flipped back
    // when the file is not opened.
    if (!AskSaveScriptChanges()) {
        if (ViewAction)
            ViewAction->setChecked(!ViewAction->isChecked());
        return;
    }
    FActiveScriptName = FileName;
    // Keeps the two marks exclusive, and sets the mark again when the user clicks the one that was
    // already checked.
    if (ViewAction == ActionViewScript1 || ViewAction == ActionViewScript2) {
        ActionViewScript1->setChecked(ViewAction == ActionViewScript1);
        ActionViewScript2->setChecked(ViewAction == ActionViewScript2);
    }
    MemoViewScript->show();
    // Emptied before the read, so a file that can't be read does not leave the previous script's
    // text under the new name.
    MemoViewScript->setPlainText(QString());
    try {
        TRuleFileEncoding encoding = TRuleFileEncoding::Ansi;
        QString text = ReadRuleFile(FileName, encoding);
        // The pairs must go first: if lone "\r" were replaced before them, "a\r\nb" would become
        // "a\n\nb" and gain an empty line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Removes the last line's end, which the editor would show as an extra empty line and
        // SaveScript would then write as one more on each save.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        FActiveEncoding = encoding;
        MemoViewScript->setPlainText(text);
        MemoViewScript->document()->setModified(false);
        // The extension decides the comment marker that ToggleCommentSelection uses. With any
        // other extension the language of the earlier script stays.
        const QString ext = QFileInfo(FileName).suffix().toUpper();
        if (ext == QStringLiteral("VBS"))
            FScriptLanguange = QStringLiteral("VBS");
        else if (ext == QStringLiteral("JS"))
            FScriptLanguange = QStringLiteral("JS");
        if (LogLoaded)
            FForm.LogStr(QStringLiteral("Loaded script file ") + FileName);
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        FForm.LogStr(ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
        MemoViewScript->document()->setModified(false);
    }
}

void TScriptWindow::ViewScript3()
{
    const std::optional<QString> file = Dialogs().OpenScriptFile(FForm.DefaultScriptFileDir());
    if (file)
        ShowScript(*file, ActionViewScript3, true);
}

// FSimulatingPop covers the whole of a run started from this window, including the steps around
// the script itself; the script host's current control covers scripts started elsewhere on this
// thread.
bool TScriptWindow::ScriptRunning() const
{
    // A box of a running script (a web pop's too) runs an event loop on this thread.
    return FSimulatingPop || script::TScriptControl::Current() != nullptr;
}

void TScriptWindow::UpdateRunActions()
{
    const bool idle = !ScriptRunning();
    ActionRunScript1->setEnabled(idle);
    ActionSelectScriptFileEdge->setEnabled(idle);
}

// Tests ScriptRunning itself, since Ctrl+E can come without a menu having refreshed the action's
// enabled state.
void TScriptWindow::RunScript1()
{
    if (ScriptRunning())
        return;
    AskSaveScriptChanges();
    // The run reads the file from disk. If the changes were declined or could not be saved, the
    // view differs from the file and nothing is run.
    if (!MemoViewScript->document()->isModified())
        ActionRunScript(FActiveScriptName);
}

// Runs a script file as if a pop had come in, with the rows of the key/value list as contact data.
// Errors that are thrown end in the log.
void TScriptWindow::ActionRunScript(const QString& ScriptName)
{
    if (FSimulatingPop)
        return;
    // A box of the script runs an event loop: the window must not start another run meanwhile.
    struct TRunning {
        // The destructor clears the flag and refreshes the actions on every way out, after an
        // exception too; otherwise one failed run would block all later ones.
        TScriptWindow* W;
        explicit TRunning(TScriptWindow* Window) : W(Window)
        {
            W->FSimulatingPop = true;
            W->ActionRunScript1->setEnabled(false);
            W->ActionSelectScriptFileEdge->setEnabled(false);
        }
        ~TRunning()
        {
            W->FSimulatingPop = false;
            W->UpdateRunActions();
        }
    } running(this);
    // A copy, taken before the pop starts, so changes to the list during the run do not disturb
    // the loop over it.
    const QList<QPair<QString, QString>> rows = FForm.KeyValueRows();
    try {
        TTQxVistrel vistrel(FForm);
        QString errMsg;
        // The order matters: the pop is initialized with the script, then gets its pairs, and only
        // then is carried out.
        vistrel.InitializePop(ScriptName, errMsg);
        for (const auto& [key, value] : rows)
            if (!key.isEmpty())
                vistrel.AddKeyValue(key, value, errMsg);
        vistrel.Pop(QStringLiteral("treat"), errMsg);
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        FForm.LogStr(ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
    }
}

// Chooses the rule file for real pops, as opposed to ShowScript, which only opens a file in the
// view. Refused while a script runs, because the worker would be replaced under it.
void TScriptWindow::SelectScriptFileEdge()
{
    if (ScriptRunning())
        return;
    const std::optional<QString> file = Dialogs().OpenScriptFile(FForm.DefaultScriptFileDir());
    if (!file)
        return;
    try {
        // The setting is stored before the worker is reset, so the worker started by the next pop
        // finds the new file. If storing throws, the worker and popOLECreated are left as they
        // were.
        FForm.Settings().SetVistrelConfigFile(*file);
        FForm.WebPopMsgHandler().Reinitialize();
        popOLECreated = false;
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        FForm.LogStr(ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
    }
}

void TScriptWindow::SetScriptPath()
{
    const std::optional<QString> folder = Dialogs().BrowseForFolder(FChooseScriptDirText, QStringLiteral("C:\\"));
    // Cancelling keeps the folder it was.
    if (folder)
        SetScriptFolder(*folder);
}

void TScriptWindow::ViewValueEditor(bool On)
{
    ValueListEditor->setVisible(On);
}

// Writes one log line per variable, with its index from 0, for example "0 : Count=5".
void TScriptWindow::ViewSessionParams()
{
    TSessionVariables& vars = FForm.SessionVariables();
    if (vars.Get_Count() == 0) {
        FForm.LogStr(QStringLiteral("No session variables found."));
        return;
    }
    FForm.LogStr(QStringLiteral("Session variables:"));
    for (int i = 0; i < vars.Get_Count(); ++i) {
        QString text;
        try {
            // Null, arrays and objects are given a fixed text instead of a value. The conversions
            // can also throw; catching inside the loop lets the remaining variables still be
            // listed.
            const vbscript::TVariant v = vbscript::FromQVariant(vars.ParamByIndex(i));
            if (v.IsNull() || v.IsArray() || v.IsObject())
                text = QStringLiteral("[can't be viewed as a string]");
            else
                text = v.ToStr(FormatSettings());
        } catch (...) {
            text = QStringLiteral("[can't be viewed as a string]");
        }
        FForm.LogStr(QString::number(i) + QStringLiteral(" : ") + vars.ParamNameByIndex(i) + QLatin1Char('=') + text);
    }
}

// Replaces the whole view without asking.
void TScriptWindow::AddTemplate()
{
    MemoViewScript->show();
    // Editing through a cursor keeps the undo history, so one undo brings the old text back;
    // setPlainText would clear that history.
    QTextCursor c(MemoViewScript->document());
    c.select(QTextCursor::Document);
    c.insertText(ScriptTemplateLines().join(QLatin1Char('\n')));
}

// Toggles each line the selection touches on its own, so in a mixed selection the commented lines
// become code and the others comments. Without a selection it is the caret's line.
void TScriptWindow::ToggleCommentSelection()
{
    QTextDocument* doc = MemoViewScript->document();
    const QTextCursor sel = MemoViewScript->textCursor();
    // Lines are held by number because the inserts move every later position, while the number of
    // lines stays the same.
    const int first = doc->findBlock(sel.selectionStart()).blockNumber();
    const int last = doc->findBlock(sel.selectionEnd()).blockNumber();
    QTextCursor c(doc);
    // Joins the edits of all lines into one undo step.
    c.beginEditBlock();
    for (int n = first; n <= last; ++n) {
        const QTextBlock b = doc->findBlockByNumber(n);
        if (!b.isValid())
            break;
        c.setPosition(b.position());
        // A block's length counts its separator. For "abc" it is 4, so 3 characters are selected;
        // taking the separator too would join the line with the next.
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        c.insertText(ToggleCommentLine(b.text(), FScriptLanguange));
    }
    c.endEditBlock();
}

void TScriptWindow::GotoLine()
{
    const int lines = MemoViewScript->document()->blockCount();
    const int current = MemoViewScript->textCursor().blockNumber();
    const std::optional<QString> answer = Dialogs().InputBox(
        ActionGotoLine->text(), QStringLiteral("(1 - %1)").arg(lines), QString::number(current));
    if (!answer)
        return;
    // An answer that is not a whole number keeps the caret on its present line.
    bool ok = false;
    int line = answer->trimmed().toInt(&ok);
    if (!ok)
        line = current;
    // A document has at least one block, so the upper bound is never below 0 and the block looked
    // up exists. With 100 lines, 500 gives block 99.
    line = std::clamp(line, 0, lines - 1);
    QTextCursor c(MemoViewScript->document()->findBlockByNumber(line));
    MemoViewScript->setTextCursor(c);
    MemoViewScript->ensureCursorVisible();
}

void TScriptWindow::Find()
{
    MemoViewScript->setFocus();
    // Created at the first use and then shown again, so the search text and the case choice are
    // still there next time.
    if (!FFindDialog)
        FFindDialog = new TFindDialog(MemoViewScript, SearchFind1->text(), FForm.Texts().Swedish);
    FFindDialog->show();
    FFindDialog->raise();
}

// Asks for the end of the program unless a wanted save failed; then the program stays open with
// the changes. Declining to save ends it without them.
void TScriptWindow::Exit()
{
    if (AskSaveScriptChanges())
        Q_EMIT FForm.EndRequested();
}
