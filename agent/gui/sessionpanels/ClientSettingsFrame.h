#pragma once
// The settings panel ("Settings"): the agent's client settings as the application server keeps
// them, shown and, with the right "modify" on "clientSetOwn", changed. OK writes each changed
// setting by itself (a refusal is reported and the rest go on), reloads the settings and applies
// what follows at once; the complete settings then go to the log.

#include "agent/gui/sessionpanels/ClientSettingsCoreU.h"
#include "gui/panels/BasePanelU.h"

#include <QSpinBox>
#include <QValidator>

#include <array>
#include <memory>

class IQxAgentUser;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TDynGroupBox;
class TMailAccountAddressList;

// An edit of seconds with its up-down: digits only (typed or pasted), and a number above the
// maximum becomes the maximum. Its text may be empty (saved as the setting's default).
class TSecondsEdit : public QSpinBox {
public:
    TSecondsEdit(int Minimum, int Maximum, QWidget* Parent);
    QString Text() const;
    void SetText(const QString& Value);

protected:
    QValidator::State validate(QString& Input, int& Pos) const override;
    int valueFromText(const QString& Text) const override;
    void fixup(QString& Input) const override;
};

class TClientSettingsFrm : public TBasePanel {
    Q_OBJECT
public:
    explicit TClientSettingsFrm(TPanelManager* Owner);
    ~TClientSettingsFrm() override;

    void OnCreate() override;
    void OnDestroy() override;

    // The diagnostic text of all settings ("All client settings:", then per entry a label, the
    // control's name and the value), as the log records it at start and after each save.
    static QString GetAllSettingsAsString(const IQxAgentUser& User);

    void LoadSettings();
    void btnCloseClick();
    void btnCancelClick();
    void cbAccCallIncQClick();
    void cbAutoPauseNoAnswClick();
    void cbFAQChange();
    void cbPreferredBrowserSelect();

    QScrollArea* sbSettings;
    QWidget* pnlSettings;
    QWidget* pnlButtons;
    QPushButton* btnClose;
    QPushButton* btnCancel;

    TDynGroupBox* dgbAutoAnswer;
    QLabel* lblDelay;
    std::array<QCheckBox*, 10> cbAcc{};
    std::array<TSecondsEdit*, 10> udDelay{};

    QCheckBox* cbAutoContactData;
    QCheckBox* cbFlash;
    QCheckBox* cbSound;
    QCheckBox* cbAutoActivate;
    QCheckBox* cbAlwaysOnTop;
    QCheckBox* cbInquiryAwaitReady;
    QCheckBox* cbPhbCollapsed;
    QCheckBox* cbAutoOkDialer;
    QLabel* lblMaxVisChatPan;
    QSpinBox* seMaxVisChatPan;
    QLabel* lblPreferredBrowser;
    QLabel* imgBrowserInfo;
    QComboBox* cbPreferredBrowser;
    QLabel* lblPreferredTerminal;
    QComboBox* cbPreferredTerminal;

    QGroupBox* gbSupportFunctions;
    QCheckBox* cbAutoMaxSupFunc;
    QCheckBox* cbAutoMinSupFunc;
    QLabel* lblMaxVisSupFunc;
    QSpinBox* seMaxVisSupFunc;

    QGroupBox* gbUnifinder;
    QLabel* lblPhonebooks;
    QListWidget* clbPhonebooks;
    QLabel* lblUfEmailFromAddress;
    QComboBox* cbUfEmailFromAddress;
    QLabel* lblUfEmailSubject;
    QLineEdit* edtUfEmailSubject;

    QGroupBox* gbEmail;
    QCheckBox* chMailAutoOpenReply;
    QCheckBox* chMailAutoCloseAtSend;
    QCheckBox* chMailReadAsText;
    QLabel* lblMailWriteFmt;
    QComboBox* cbMailWriteFmt;
    QLabel* lblMailIncludeOriginal;
    QComboBox* cbMailIncludeOriginal;
    QLabel* lblMailSignature;
    QPlainTextEdit* memMailSignature;

    QGroupBox* gbScreenPop;
    QCheckBox* cbPopManual;
    QLabel* lblPopAutomatic;
    std::array<QCheckBox*, 5> cbPop{};

    TDynGroupBox* dgbDeactivate;
    QRadioButton* rbOnAccept;
    QRadioButton* rbOnEnd;

    TDynGroupBox* dgbAutoGuide;
    QLabel* lblGuide;
    QComboBox* cbGuide;
    QRadioButton* rbGuidePreAns;
    QRadioButton* rbGuidePostAns;

    TDynGroupBox* dgbFAQ;
    QLabel* lblFAQ;
    QComboBox* cbFAQ;
    std::array<QLabel*, 4> lblFAQMedium{};
    std::array<QComboBox*, 4> cbFAQMedium{};

    TDynGroupBox* dgbAutoIV;
    QRadioButton* rbIVPreAns;
    QRadioButton* rbIVPostAns;

    TDynGroupBox* dgbAutoPause;
    QLabel* lblPauseDelay;
    QCheckBox* cbAutoPauseNoAnsw;
    TSecondsEdit* udAutoPauseNoAnsw;
    QCheckBox* cbAutoPauseDelfai;
    TSecondsEdit* udAutoPauseDelfai;

    TDynGroupBox* dgbQLogoutMemory;
    QRadioButton* rbQMemoryAlways;
    QRadioButton* rbQMemorySession;

    TDynGroupBox* dgbTrayQInfo;
    QCheckBox* cbTrayQInfoFlash;

private:
    // The choices' captions broken into lines where the page is narrower than they are.
    void WrapChoices();
    bool MayModify() const;
    clientsettingscore::TControls ReadControls() const;
    // Writes one setting; true when the server took it.
    bool SaveSetting(const clientsettingscore::TSettingWrite& Write);
    void ReportRefusal(const clientsettingscore::TSettingWrite& Write, const QString& Reason);
    void DisableAll();

    std::unique_ptr<TMailAccountAddressList> FMailAddresses;
    // The indexes the enumerated combos showed when loaded.
    int FBrowserShown = 0;
    int FTerminalShown = 0;
    int FMailFormatShown = 0;
    int FMailQuoteShown = 0;
    std::array<int, 4> FMediumsShown{};
};
