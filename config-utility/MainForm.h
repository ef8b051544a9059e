#pragma once
// Tessaly's main window: the connections with their end points and agent settings, and the
// log settings, edited in memory and written on Save, for the machine (global mode) or the
// current user (personal mode).

#include "config-utility/connectionU.h"

#include "platform/filectrls/FileCtrls.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QWidget;
class ITessalySystem;
class TConnectionAddressFrm;
class TQxGridFrame;
class TQxRegistry;

// The folder list of Tessaly's pages: the classic control with the volume's letter-case rules,
// drawing its pictures transparent and names in lower case on a volume that neither compares
// nor keeps letter case.
class TTessalyDirectoryListBox : public TDirectoryListBox {
    Q_OBJECT
public:
    using TDirectoryListBox::TDirectoryListBox;
    bool CaseSensitive() const { return FCaseSensitive; }
    bool PreserveCase() const { return FPreserveCase; }
    // The text an entry's name is drawn with under the volume's rules.
    static QString DrawnName(const QString& Name, bool CaseSensitive, bool PreserveCase);

protected:
    void BuildList(const QStringList& SubFolders) override;
    void DrawEntry(QPainter& Painter, const QStyleOptionViewItem& Option, const TFolderEntry& Entry) const override;
    // The letter-case rules of the volume Drive: Linux volumes compare names with their case
    // and keep them as stored.
    virtual void ReadVolumeCase(const QString& Drive, bool& CaseSensitive, bool& PreserveCase) const;

private:
    bool FCaseSensitive = true;
    bool FPreserveCase = true;
};

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(ITessalySystem& System, QWidget* Parent = nullptr);
    ~TMainFrm() override;

    // The start: language check, store, mode choice, loading. False when the program is to end
    // now (language reset, chooser cancelled); nothing is shown then.
    bool Create();

    bool LoadConnections();
    void FillConnectionGrid();
    void ShowConnectionDetails();
    void UpdateControlStates();
    void SetTouched(bool Value);
    bool Touched() const { return FTouched; }
    bool SaveSettings();
    TQxConnection* SelectedConnection() const;
    bool CanStoreLastSession(const QString& DnStorage);
    bool GlobalMode() const { return boolGlobalMode; }
    TQxConnections* Connections() const { return QxConnections.get(); }
    TQxRegistry* Registry() const { return QxRegistry.get(); }

    // Log settings page.
    void LoadLogSettings();
    QString ExpandedLogFolder();

    // Commands.
    void NewConnection();
    void SetDefault();
    void SetDefaultButton();
    void RemoveConnection();
    void NewConnAddress();
    void ChangeConnAddress();
    void RemoveConnAddress();
    void EditAddress(const std::function<int()>& ShowDialog, const std::function<void()>& Apply);
    void Revert();
    void About();

    // The controls, by the names the pages use.
    QScrollArea* sbMain;
    QTabWidget* pcMain;
    QWidget* tsConnections;
    QWidget* tsLogging;
    TQxGridFrame* cggConnections;
    QPushButton* btnSetDefaultConnection;
    QPushButton* btnNewConnection;
    QPushButton* btnRemoveConnection;
    QWidget* pnlConnectionList;
    QWidget* pnlDetails;
    QLabel* lblConnectionDetails;
    QTabWidget* pcConnectionDetails;
    QWidget* tsConnectionEndPoints;
    QWidget* tsAgent;
    QWidget* tsVistrel;
    QWidget* tsSingleSignOn;
    QWidget* tsMisc;
    TQxGridFrame* cggDetails;
    QPushButton* btnNewConnAddress;
    QPushButton* btnRemoveConnAddress;
    QPushButton* btnChangeConnAddress;
    QCheckBox* chUpdateEndpointList;
    QLineEdit* edtLocationName;
    QGroupBox* gbBriskoAgentTAPI;
    QRadioButton* rbServerbasedCTI;
    QRadioButton* rbLightMode;
    QRadioButton* rbClientbasedCTI;
    QComboBox* cbTAPIProvider;
    QComboBox* cbTAPIDriver;
    QRadioButton* rbLocalMachine;
    QRadioButton* rbCurrentUser;
    QRadioButton* rbNoSave;
    QLineEdit* edtVistrel;
    QLineEdit* edtTAPIServiceAddress;
    TDriveComboBox* dcbVistrel;
    TTessalyDirectoryListBox* dlbVistrel;
    TFileListBox* flbVistrel;
    QLineEdit* edtCompanyName;
    QCheckBox* chBypassProxy;
    QPushButton* btnSave;
    QAction* actSave;
    QAction* actRevert;
    QAction* actAbout;
    QAction* actQuit;

    QSpinBox* sedLogSize;
    QSpinBox* sedNoOfLogFiles;
    QComboBox* cbLogLevel;
    QCheckBox* cbLogSensitiveData;
    QDateEdit* dtpUntilDate;
    QTimeEdit* dtpUntilTime;
    QLineEdit* edtLogFilePath;
    QPushButton* btnCreateFolder;
    TDriveComboBox* dcbLogFilePath;
    QCheckBox* chbVariables;
    QComboBox* cbVariables;
    TTessalyDirectoryListBox* dlbLogFilePath;

    // The one address dialog of the program's life.
    TConnectionAddressFrm* ConnectionAddressFrm;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildWindow();
    void BuildConnectionsPage();
    void BuildLogPage();
    void SetTexts();
    void ConnectHandlers();
    void MarkMissingProvider();
    void RefreshRuleFileBrowser();
    bool StoredTapiDriverIs(const QString& Connection, const QString& Driver);
    void SelectTapiDriverText(const QString& Text);
    void RadioCTIClick();
    void ProviderChange();
    void DriverChange();
    void DnStorageClick();
    QString Caption() const;
    void ShowDefaultRow();
    void FillVariables();
    bool SaveLogSettings();
    bool CreateLogFolder();
    void LogFolderEditChange();
    void LogFolderEditExit();
    void LogDriveChange();
    void LogFolderListChange();
    void VariablesClick();
    void VariablesChange();
    void SensitiveClick();
    void ConnectLogHandlers();
    bool WriteConnections();

    ITessalySystem& FSystem;
    bool FTouched = false;
    std::unique_ptr<TQxObject> FDummy;
    bool boolGlobalMode = false;
    std::unique_ptr<TQxConnections> QxConnections;
    std::unique_ptr<TQxRegistry> QxRegistry;
    QString FComputerName;
    QString FUserName;
    QString FLoadError;
    bool FLogHandlersConnected = false;
    bool FClosing = false;
    // Set while the details are shown: refilling the end-point grid changes its selection, whose
    // update of the control states the showing does once at its end anyway.
    bool FShowingDetails = false;
};
