// The log settings page of Tessaly's main window and its folder list.
#include "config-utility/ConfigConstantsU.h"
#include "config-utility/MainForm.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/SysUtilsU.h"
#include "platform/registry/WinPath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>

#include <limits>

using namespace tessaly;

namespace {

// Takes a Windows-style path and tests its local form. An empty path, a missing one and a plain
// file all give False.
bool FolderExists(const QString& Folder)
{
    return !Folder.isEmpty() && QFileInfo(WinPathToLocal(Folder)).isDir();
}

} // namespace

void TTessalyDirectoryListBox::BuildList(const QStringList& SubFolders)
{
    // The flags are read again for each list, before its entries are built, so that DrawEntry uses
    // the rules of the drive now shown.
    ReadVolumeCase(Drive(), FCaseSensitive, FPreserveCase);
    TDirectoryListBox::BuildList(SubFolders);
}

void TTessalyDirectoryListBox::ReadVolumeCase(const QString&, bool& CaseSensitive, bool& PreserveCase) const
{
    CaseSensitive = true;
    PreserveCase = true;
}

QString TTessalyDirectoryListBox::DrawnName(const QString& Name, bool CaseSensitive, bool PreserveCase)
{
    return CaseSensitive || PreserveCase ? Name : Name.toLower();
}

void TTessalyDirectoryListBox::DrawEntry(QPainter& Painter, const QStyleOptionViewItem& Option,
                                         const TFolderEntry& Entry) const
{
    // The style paints the row's background and selection first, because the picture and the name
    // are drawn over it. Without a widget in the option the list's own style serves.
    const QWidget* view = Option.widget;
    (view ? view->style() : style())->drawPrimitive(QStyle::PE_PanelItemViewItem, &Option, &Painter, view);
    const QSize size = iconSize().isValid() ? iconSize() : QSize(16, 16);
    const TFolderEntryGeometry g = FolderEntryGeometry(Option.rect, Entry.Indent, size);
    // The picture is fetched at the device's pixel ratio so that it stays sharp on a scaled
    // screen; with no device the ratio is 1.
    const qreal dpr = Painter.device() ? Painter.device()->devicePixelRatioF() : 1.0;
    QImage picture = TransparentPicture(EntryPicture(Entry.Kind).pixmap(size, dpr).toImage());
    Painter.drawImage(g.Picture, picture);
    const bool selected = Option.state & QStyle::State_Selected;
    Painter.setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    Painter.drawText(g.Text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     DrawnName(Entry.Text, FCaseSensitive, FPreserveCase));
}

void TMainFrm::BuildLogPage()
{
    auto* grid = new QGridLayout(tsLogging);
    int row = 0;
    // Captures row by reference and puts the text in column 0 of the current row, so each label
    // call must come before the addWidget that advances row.
    auto label = [&](const QString& Text) {
        grid->addWidget(new QLabel(Text, tsLogging), row, 0);
    };
    sedLogSize = new QSpinBox(tsLogging);
    sedLogSize->setObjectName(QStringLiteral("sedLogSize"));
    // A spin box starts with the range 0 to 99 and would clamp a larger stored value to it.
    sedLogSize->setRange(0, std::numeric_limits<int>::max());
    label(QStringLiteral("Maximum log file size (kB):"));
    grid->addWidget(sedLogSize, row++, 1, 1, 2);
    sedNoOfLogFiles = new QSpinBox(tsLogging);
    sedNoOfLogFiles->setObjectName(QStringLiteral("sedNoOfLogFiles"));
    sedNoOfLogFiles->setRange(0, std::numeric_limits<int>::max());
    label(QStringLiteral("Number of log files:"));
    grid->addWidget(sedNoOfLogFiles, row++, 1, 1, 2);
    cbLogLevel = new QComboBox(tsLogging);
    cbLogLevel->setObjectName(QStringLiteral("cbLogLevel"));
    label(QStringLiteral("Log level:"));
    grid->addWidget(cbLogLevel, row++, 1, 1, 2);
    cbLogSensitiveData = new QCheckBox(tsLogging);
    cbLogSensitiveData->setObjectName(QStringLiteral("cbLogSensitiveData"));
    dtpUntilDate = new QDateEdit(tsLogging);
    dtpUntilDate->setObjectName(QStringLiteral("dtpUntilDate"));
    dtpUntilDate->setCalendarPopup(true);
    dtpUntilDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpUntilTime = new QTimeEdit(tsLogging);
    dtpUntilTime->setObjectName(QStringLiteral("dtpUntilTime"));
    dtpUntilTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    label(QStringLiteral("Log sensitive data:"));
    grid->addWidget(cbLogSensitiveData, row, 1);
    auto* pickers = new QHBoxLayout;
    pickers->addWidget(dtpUntilDate);
    pickers->addWidget(dtpUntilTime);
    grid->addLayout(pickers, row++, 2);
    edtLogFilePath = new QLineEdit(tsLogging);
    edtLogFilePath->setObjectName(QStringLiteral("edtLogFilePath"));
    label(QStringLiteral("Log file folder:"));
    grid->addWidget(edtLogFilePath, row, 1);
    btnCreateFolder = new QPushButton(QStringLiteral("Create folder"), tsLogging);
    btnCreateFolder->setObjectName(QStringLiteral("btnCreateFolder"));
    grid->addWidget(btnCreateFolder, row++, 2);
    dcbLogFilePath = new TDriveComboBox(tsLogging);
    dcbLogFilePath->setObjectName(QStringLiteral("dcbLogFilePath"));
    grid->addWidget(dcbLogFilePath, row, 1);
    chbVariables = new QCheckBox(QStringLiteral("Use variables"), tsLogging);
    chbVariables->setObjectName(QStringLiteral("chbVariables"));
    grid->addWidget(chbVariables, row++, 2);
    cbVariables = new QComboBox(tsLogging);
    cbVariables->setObjectName(QStringLiteral("cbVariables"));
    grid->addWidget(cbVariables, row++, 2);
    dlbLogFilePath = new TTessalyDirectoryListBox(tsLogging);
    dlbLogFilePath->setObjectName(QStringLiteral("dlbLogFilePath"));
    grid->addWidget(dlbLogFilePath, row++, 1, 1, 2);
    // row has already moved past the folder list, so row - 1 is the list's own row; it takes the
    // spare height of the page.
    grid->setRowStretch(row - 1, 1);

    cbLogLevel->addItems({QStringLiteral("None"), QStringLiteral("Error"), QStringLiteral("Debug")});
    cbLogSensitiveData->setText(QStringLiteral("Turned off"));
    // Date and time come from one moment, so they agree across midnight: at 23:30 the pickers show
    // 00:30 of the next day. These first values are set before the handlers are connected and so
    // don't mark the settings modified.
    const QDateTime inAnHour = QDateTime::currentDateTime().addSecs(3600);
    dtpUntilDate->setDate(inAnHour.date());
    dtpUntilTime->setTime(inAnHour.time());
    dtpUntilDate->setEnabled(false);
    dtpUntilTime->setEnabled(false);
    FillVariables();
    cbVariables->setVisible(false);

    auto touched = [this] { SetTouched(true); };
    // Each spin edit's change ran the other's handler; both only mark modified.
    connect(sedLogSize, &QSpinBox::valueChanged, this, touched);
    // valueChanged also fires when LoadLogSettings sets a different value, so loading can mark the
    // settings modified.
    connect(sedNoOfLogFiles, &QSpinBox::valueChanged, this, touched);
    // activated fires only for the user's own choice, so selecting the stored level while loading
    // doesn't come through here.
    connect(cbLogLevel, &QComboBox::activated, this, touched);
    connect(dtpUntilDate, &QDateEdit::dateChanged, this, touched);
    connect(dtpUntilTime, &QTimeEdit::timeChanged, this, touched);
    connect(cbLogSensitiveData, &QCheckBox::toggled, this, &TMainFrm::SensitiveClick);
    // textChanged fires for setText too: wherever the code writes a different path,
    // LogFolderEditChange updates the button and the variable controls.
    connect(edtLogFilePath, &QLineEdit::textChanged, this, &TMainFrm::LogFolderEditChange);
    connect(edtLogFilePath, &QLineEdit::editingFinished, this, &TMainFrm::LogFolderEditExit);
    // clicked, unlike toggled, isn't emitted by setChecked, so the code can tick or clear the box
    // without running VariablesClick and rewriting the path.
    connect(chbVariables, &QCheckBox::clicked, this, &TMainFrm::VariablesClick);
    connect(cbVariables, &QComboBox::activated, this, &TMainFrm::VariablesChange);
    connect(btnCreateFolder, &QPushButton::clicked, this, &TMainFrm::CreateLogFolder);
}

// Offers only the environment variables whose value is a valid name of an existing folder, each
// name once. ExpandedLogFolder looks names up in this list, so a variable left out here is not
// expanded there.
void TMainFrm::FillVariables()
{
    cbVariables->clear();
    for (const auto& [name, value] : WinEnvironment())
        if (TQxRegistry::ValidFileName(value) && FolderExists(value) && cbVariables->findText(name) < 0)
            cbVariables->addItem(name);
    // Adding the first item to an empty combo box selects it; -1 leaves no variable chosen until
    // the user or the loaded path picks one.
    cbVariables->setCurrentIndex(-1);
}

// Runs on each toggle and once more from LoadLogSettings, as toggled stays silent when the state
// doesn't change. The caption ends in "until" so that it reads on into the two pickers.
void TMainFrm::SensitiveClick()
{
    SetTouched(true);
    const bool on = cbLogSensitiveData->isChecked();
    cbLogSensitiveData->setText(on ? QStringLiteral("Turned on") + QLatin1Char(' ') + QStringLiteral("until")
                                   : QStringLiteral("Turned off"));
    dtpUntilDate->setEnabled(on);
    dtpUntilTime->setEnabled(on);
}

// Returns the typed path with a leading %NAME% replaced by the variable's value, and sets the
// variable controls to match. For "%HOME%/logs" the last % is at 5, so the name is the 4
// characters from 1 and the tail "/logs" starts at 6. Text that doesn't start with % comes back at
// once, with the controls left alone.
QString TMainFrm::ExpandedLogFolder()
{
    const QString text = edtLogFilePath->text();
    if (!text.startsWith(QLatin1Char('%')))
        return text;
    const qsizetype last = text.lastIndexOf(QLatin1Char('%'));
    const QString name = last > 0 ? text.mid(1, last - 1) : QString();
    const int index = name.isEmpty() ? -1 : cbVariables->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // No usable name: a lone "%", "%%", or a name not in the list. With two variables, as in
    // "%A%/%B%", the name would be "A%/%B", which isn't found either. The text is then returned as
    // typed and the variable controls are switched off.
    if (index < 0) {
        QSignalBlocker a(chbVariables), b(cbVariables);
        chbVariables->setChecked(false);
        cbVariables->setCurrentIndex(-1);
        cbVariables->setVisible(false);
        return text;
    }
    {
        QSignalBlocker a(chbVariables), b(cbVariables);
        cbVariables->setCurrentIndex(index);
        chbVariables->setChecked(true);
        cbVariables->setVisible(true);
    }
    edtLogFilePath->setCursorPosition(int(text.size()));
    return WinGetEnvironmentVariable(name) + text.mid(last + 1);
}

// True when the folder exists at the end, whether it was there before or is made now with its
// missing parents. The name is checked before mkpath, so nothing is created for an invalid one.
bool TMainFrm::CreateLogFolder()
{
    const QString folder = ExpandedLogFolder();
    const QString local = WinPathToLocal(folder);
    if (QFileInfo(local).isDir())
        return true;
    if (TQxRegistry::ValidFileName(folder) && QDir().mkpath(local)) {
        // The text hasn't changed, so LogFolderEditChange won't run to disable the button for the
        // folder that now exists.
        btnCreateFolder->setEnabled(false);
        try {
            dlbLogFilePath->SetDirectory(local);
        } catch (const EFileCtrlError&) {
        }
        return true;
    }
    ShowInfo(Format(sCreateFolderFailed, {folder}));
    edtLogFilePath->setFocus();
    edtLogFilePath->selectAll();
    return false;
}

void TMainFrm::LogFolderEditChange()
{
    const QString folder = ExpandedLogFolder();
    // Creating is offered only for a valid name that isn't a folder yet.
    btnCreateFolder->setEnabled(!FolderExists(folder) && TQxRegistry::ValidFileName(folder));
    SetTouched(true);
}

// Moves the folder list once editing is finished instead of at each keystroke. The text is tested
// as typed, without expanding a variable, and the list stays where it is when that names no
// folder.
void TMainFrm::LogFolderEditExit()
{
    const QString text = edtLogFilePath->text();
    if (FolderExists(text)) {
        try {
            dlbLogFilePath->SetDirectory(WinPathToLocal(text));
        } catch (const EFileCtrlError&) {
        }
    }
}

void TMainFrm::LogDriveChange()
{
    try {
        dlbLogFilePath->SetDirectory(dcbLogFilePath->Drive());
    } catch (const EFileCtrlError& e) {
        // A drive that can't be read is reported and the box goes back to the root, which is there
        // on any Linux system.
        ShowInfo(sDriveError + e.Message());
        dcbLogFilePath->SetDrive(QStringLiteral("/"));
    }
}

// Writes the folder picked in the list into the edit, keeping the chosen variable while the folder
// lies in or under its value. With HOME as /home/u, /home/u/logs becomes %HOME%/logs. The added
// slash in the test keeps /home/u2 from matching.
void TMainFrm::LogFolderListChange()
{
    const QString folder = dlbLogFilePath->Directory();
    if (chbVariables->isChecked() && cbVariables->currentIndex() >= 0) {
        const QString name = cbVariables->currentText();
        const QString value = WinPathToLocal(WinGetEnvironmentVariable(name));
        if (folder == value || folder.startsWith(value + QLatin1Char('/'))) {
            // The rest of the folder whole: a cut would name another folder.
            edtLogFilePath->setText(QLatin1Char('%') + name + QLatin1Char('%') + folder.mid(value.size()));
            return;
        }
        // The folder lies outside the variable's value, so the variable is dropped and the full
        // path is written.
        chbVariables->setChecked(false);
        cbVariables->setVisible(false);
        cbVariables->setCurrentIndex(-1);
    }
    edtLogFilePath->setText(folder);
}

void TMainFrm::VariablesClick()
{
    const bool on = chbVariables->isChecked();
    cbVariables->setVisible(on);
    if (!on)
        cbVariables->setCurrentIndex(-1);
    // Changing the index from code emits no activated signal, hence the direct call. With no
    // variable chosen, as after clearing the box, it writes the list's folder as a plain path.
    VariablesChange();
}

void TMainFrm::VariablesChange()
{
    if (cbVariables->currentIndex() < 0) {
        edtLogFilePath->setText(dlbLogFilePath->Directory());
        return;
    }
    const QString name = cbVariables->currentText();
    try {
        dlbLogFilePath->SetDirectory(WinPathToLocal(WinGetEnvironmentVariable(name)));
    } catch (const EFileCtrlError&) {
    }
    // Written after the list has moved, so the edit ends up with %NAME% whatever the move did,
    // even when the folder couldn't be opened.
    edtLogFilePath->setText(QLatin1Char('%') + name + QLatin1Char('%'));
}

void TMainFrm::ConnectLogHandlers()
{
    dcbLogFilePath->OnChange = [this] { LogDriveChange(); };
    dlbLogFilePath->OnChange = [this] { LogFolderListChange(); };
}

void TMainFrm::LoadLogSettings()
{
    TQxRegistry& reg = *QxRegistry;
    // A stored level that isn't among the items gives -1, which leaves the box without a
    // selection.
    cbLogLevel->setCurrentIndex(cbLogLevel->findText(reg.GetLogLevel(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (reg.GetLogSensitive()) {
        const QDateTime end = TQxRegistry::ParseLogSensitiveEndTime(reg.GetLogSensitiveEndTime());
        dtpUntilDate->setDate(end.date());
        dtpUntilTime->setTime(end.time());
        cbLogSensitiveData->setChecked(true);
    } else {
        cbLogSensitiveData->setChecked(false);
    }
    // Checking from code updates the caption as a click does; unchanged states too.
    SensitiveClick();
    sedLogSize->setValue(reg.GetLogSize());
    sedNoOfLogFiles->setValue(reg.GetNoOfLogFiles());
    if (reg.GetUseEnvVariable()) {
        const QString variable = reg.GetLogFilePathVariable();
        {
            QSignalBlocker a(chbVariables), b(cbVariables);
            chbVariables->setChecked(true);
            cbVariables->setCurrentIndex(cbVariables->findText(variable));
            cbVariables->setVisible(true);
        }
        // The tail is stored apart from the variable and joined again here. A text change runs
        // ExpandedLogFolder, which switches the variable controls off again if the variable isn't
        // offered.
        edtLogFilePath->setText(QLatin1Char('%') + variable + QLatin1Char('%') + reg.GetLogFilePathTail());
    } else {
        edtLogFilePath->setText(reg.GetLogFilePath());
    }
    const QString expanded = ExpandedLogFolder();
    if (!FolderExists(expanded)) {
        if (AskOkCancel(Format(sFolderMissing, {expanded}))) {
            CreateLogFolder();
            reg.SetLogFilePath(edtLogFilePath->text());
        } else {
            // When the user declines, the fallback goes into both the settings and the edit so
            // that they agree.
            reg.SetLogFilePath(QStringLiteral("c:\\"));
            edtLogFilePath->setText(QStringLiteral("c:\\"));
        }
    }
    // Expanded again, since the step above may have replaced the path or created the folder. If
    // there is still no such folder, the list opens at the root.
    const QString local = WinPathToLocal(ExpandedLogFolder());
    try {
        dlbLogFilePath->SetDirectory(QFileInfo(local).isDir() ? local : QStringLiteral("/"));
    } catch (const EFileCtrlError&) {
    }
    dcbLogFilePath->SetDrive(dlbLogFilePath->Directory());
    // Connected at the end of the first load, so that placing the list and the drive box above
    // can't rewrite the loaded path; the flag keeps this to one time.
    if (!FLogHandlersConnected) {
        FLogHandlersConnected = true;
        ConnectLogHandlers();
    }
}

// Passes the page's values to QxRegistry. False means the folder was refused: the path is then
// focused and selected for correction, while size, count and level have already been handed over.
bool TMainFrm::SaveLogSettings()
{
    TQxRegistry& reg = *QxRegistry;
    reg.SetLogSize(sedLogSize->value());
    reg.SetNoOfLogFiles(sedNoOfLogFiles->value());
    reg.SetLogLevel(cbLogLevel->currentText());
    auto refuse = [this] {
        edtLogFilePath->setFocus();
        edtLogFilePath->selectAll();
        return false;
    };
    try {
        const QString folder = ExpandedLogFolder();
        if (!TQxRegistry::ValidFileName(folder)) {
            ShowInfo(Format(sNotValidFolder, {folder}));
            return refuse();
        }
        if (!FolderExists(folder)) {
            if (!AskOkCancel(Format(sFolderMissing, {folder})))
                return refuse();
            // CreateLogFolder has already told the user and selected the path, so refuse isn't
            // needed.
            if (!CreateLogFolder())
                return false;
        }
        // The text is stored unexpanded, so a path with a variable keeps its %NAME%.
        reg.SetLogFilePath(edtLogFilePath->text());
    } catch (const Exception& e) {
        ShowInfo(e.Message());
        if (FolderExists(edtLogFilePath->text())) {
            try {
                dlbLogFilePath->SetDirectory(WinPathToLocal(edtLogFilePath->text()));
            } catch (const EFileCtrlError&) {
            }
        }
        return refuse();
    }
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime end(dtpUntilDate->date(), dtpUntilTime->time());
    // Logging of sensitive data may run at most 24 hours from now: saved on Monday at 10:00 with
    // Thursday picked, it ends on Tuesday at 10:00.
    if (end > now.addSecs(24 * 3600))
        end = now.addSecs(24 * 3600);
    QString text;
    // Switched off, or an end that has already passed, gives an empty end time. An end at midnight
    // is written as the date alone.
    if (cbLogSensitiveData->isChecked() && now < end) {
        text = end.toString(QStringLiteral("yyyy-MM-dd"));
        if (end.time() != QTime(0, 0))
            text += QLatin1Char(' ') + end.toString(QStringLiteral("HH:mm:ss"));
    }
    reg.SetLogSensitiveEndTime(text);
    return true;
}
