#pragma once
// The script window of Vistrel's main window: the person who writes rule scripts loads, edits,
// saves and test-runs a rule script against the keys of the key/value list, and chooses the rule
// file of web pops. The main window owns it; it arranges the log view, the key/value list and the
// script view in the window and carries the actions and context menus of all three.
//
// The dialogs it opens go through IScriptWindowDialogs, so tests script them; Yes/No questions
// go through IQxDialogs.

#include "screen-pop/UnitQxVistrel.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;
class QWidget;
class TForm1;
class TFindDialog;

// Captions of the window's actions in the user's language.
struct TScriptWindowTexts {
    QString Cut, Copy, Paste, SelectAll, Undo, Delete, Run, Save, ShowContactKeys, ShowSessionParams, ViewScript,
        ShowScriptEditor, StartWithTemplate, NewScriptPath, ToggleComment, GotoLine, Find, ChooseScript;
    QString SaveChanges;    // the question before unsaved changes would be left
    QString ChooseScriptDir; // title of the folder browser
    static TScriptWindowTexts For(bool Swedish);
};

// The dialogs of the script window.
class IScriptWindowDialogs {
public:
    virtual ~IScriptWindowDialogs() = default;
    // The open dialog of script files, starting in Dir; nullopt when cancelled.
    virtual std::optional<QString> OpenScriptFile(const QString& Dir) = 0;
    // The folder browser; nullopt when cancelled.
    virtual std::optional<QString> BrowseForFolder(const QString& Title, const QString& Root) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> InputBox(const QString& Title, const QString& Prompt, const QString& Default) = 0;
};

// The real dialogs (QFileDialog without the desktop's own dialogs, QInputDialog).
class TWidgetScriptWindowDialogs : public IScriptWindowDialogs {
public:
    std::optional<QString> OpenScriptFile(const QString& Dir) override;
    std::optional<QString> BrowseForFolder(const QString& Title, const QString& Root) override;
    std::optional<QString> InputBox(const QString& Title, const QString& Prompt, const QString& Default) override;
};

// The file filter of the open dialog; the second filter is chosen.
inline constexpr char ScriptFileFilter[] = "Java Script (*.js);;Visual Basic Script (*.vbs)";

// Comment lines of the two comment styles: "JS" (//) and "VBS" (' and Rem).
bool IsCommentLine(const QString& Line, const QString& Language);
QString ToggleCommentLine(const QString& Line, const QString& Language);

// The seventeen lines of the script template.
QStringList ScriptTemplateLines();

class TScriptWindow : public QObject {
    Q_OBJECT
public:
    TScriptWindow(TForm1& Form, const TScriptWindowTexts& Texts);
    ~TScriptWindow() override;

    // Arranges the log view and the key/value list with the script view; the widget to be the
    // window's central widget. Close, Exit and LogToScreen are the main window's actions.
    QWidget* Build(QPlainTextEdit* MemoLog, QTableWidget* ValueListEditor, QAction* Close, QAction* Exit,
                   QAction* LogToScreen);

    // Installs other dialogs (not owned; nullptr puts the real ones back).
    void SetDialogs(IScriptWindowDialogs* Dialogs);

    bool SimulatingPop() const { return FSimulatingPop; }
    QString ScriptLanguage() const { return FScriptLanguange; }
    QString ScriptFileDir() const { return FScriptFileDir; }
    QString ActiveScriptName() const { return FActiveScriptName; }
    bool PopOleCreated() const { return popOLECreated; }
    QPlainTextEdit* ScriptView() const { return MemoViewScript; }

    // Asks to save unsaved changes of the script view. False when a save was wanted and failed
    // (the view stays modified).
    bool AskSaveScriptChanges();
    void SetScriptFolder(const QString& Folder);
    // A test run of ScriptName with the key/value list's pairs.
    void ActionRunScript(const QString& ScriptName);
    // Loads a script into the script view; ViewAction the folder action that showed it.
    void ShowScript(const QString& FileName, QAction* ViewAction, bool LogLoaded);
    // Saves the script view to the active script; false (logged) on failure.
    bool SaveScript();
    // Asks to save and ends the program; a failed save keeps it running.
    void Exit();

private:
    void CreateActions(const TScriptWindowTexts& Texts);
    void BuildMenus(QAction* Close, QAction* Exit, QAction* LogToScreen);
    QAction* NewAction(const char* Name, const QString& Caption, const QKeySequence& Shortcut = {});
    QPlainTextEdit* EditTarget() const;
    void UpdateEditActions();
    IScriptWindowDialogs& Dialogs();

    void ViewScript3();
    void SelectScriptFileEdge();
    void SetScriptPath();
    void ViewValueEditor(bool On);
    void ViewSessionParams();
    void AddTemplate();
    void ToggleCommentSelection();
    void GotoLine();
    void Find();
    void RunScript1();
    bool ScriptRunning() const;
    void UpdateRunActions();

    TForm1& FForm;
    QString FSaveChangesText;
    QString FChooseScriptDirText;
    TWidgetScriptWindowDialogs FWidgetDialogs;
    IScriptWindowDialogs* FDialogs = nullptr;

    QString FScriptLanguange = QStringLiteral("VBS");
    QString FScriptFileDir;
    QString FActiveScriptName;
    TRuleFileEncoding FActiveEncoding = TRuleFileEncoding::Utf8;
    bool FSimulatingPop = false;
    bool popOLECreated = false;

    QSplitter* Splitter1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    QPlainTextEdit* MemoLog = nullptr;
    QPlainTextEdit* MemoViewScript = nullptr;
    QTableWidget* ValueListEditor = nullptr;
    QPointer<QPlainTextEdit> FLastTextView;
    TFindDialog* FFindDialog = nullptr;

    QAction *EditCut1 = nullptr, *EditCopy1 = nullptr, *EditPaste1 = nullptr, *EditSelectAll1 = nullptr,
            *EditUndo1 = nullptr, *EditDelete1 = nullptr, *ActionRunScript1 = nullptr, *ActionSaveScript1 = nullptr,
            *ActionViewValueEditor = nullptr, *ActionViewSessionParams = nullptr, *ActionViewScript1 = nullptr,
            *ActionViewScript2 = nullptr, *ActionViewScript3 = nullptr, *ActionViewScriptEditor = nullptr,
            *ActionAddTemplate = nullptr, *ActionSetScriptPath = nullptr, *ActionToggleCommentSelection = nullptr,
            *ActionGotoLine = nullptr, *SearchFind1 = nullptr, *ActionSelectScriptFileEdge = nullptr;
    QMenu* FLogMenu = nullptr;
    QMenu* FScriptMenu = nullptr;
    QMenu* FDebugMenu = nullptr;
};
