#pragma once
// Vazad's own user-interface settings, kept per user below "Software\Ixo\Vazad\GUI\": the main
// window's position, the windows glued to it, column widths, ticked statistics areas, panel
// heights, the last numbers and requirements typed in call frames, and the last extension and
// attendance-system user.
//
// Reads never fail: a missing key or value gives the default (0 for the main window, -1 for the
// glued windows' geometry, meaning "not stored"). Writes create their key; when even that is not
// possible nothing happens, and a value the registry refuses raises ERegistryException (except
// the last-session values, whose failure is reported to the user like the store's own).

#include "QxCommon/QxRegistryU.h"

class TAgentRegistry : public TQxRegistry {
public:
    TAgentRegistry() = default;

    QString ClassName() const override { return QStringLiteral("TAgentRegistry"); }

    bool GetAgentMaximized();
    // False removes the value.
    void SetAgentMaximized(bool Value);
    int GetAgentXPos();
    void SetAgentXPos(int Value);
    int GetAgentYPos();
    void SetAgentYPos(int Value);

    bool GetQueueStatusOpen();
    void SetQueueStatusOpen(bool Value);
    QString GetQueueStatusGlue();
    void SetQueueStatusGlue(const QString& Value);
    int GetQueueStatusXPos();
    void SetQueueStatusXPos(int Value);
    int GetQueueStatusYPos();
    void SetQueueStatusYPos(int Value);
    int GetQueueStatusWidth();
    void SetQueueStatusWidth(int Value);
    int GetQueueStatusHeight();
    void SetQueueStatusHeight(int Value);
    int GetQueueStatusColumnWidth(int Column);
    void SetQueueStatusColumnWidth(int Column, int Value);

    QString GetChatFormGlue();
    void SetChatFormGlue(const QString& Value);
    int GetChatFormXPos();
    void SetChatFormXPos(int Value);
    int GetChatFormYPos();
    void SetChatFormYPos(int Value);
    int GetChatFormWidth();
    void SetChatFormWidth(int Value);
    int GetChatFormHeight();
    void SetChatFormHeight(int Value);

    QString GetPCROverviewGlue();
    void SetPCROverviewGlue(const QString& Value);
    int GetPCROverviewXPos();
    void SetPCROverviewXPos(int Value);
    int GetPCROverviewYPos();
    void SetPCROverviewYPos(int Value);
    int GetPCROverviewWidth();
    void SetPCROverviewWidth(int Value);
    int GetPCROverviewHeight();
    void SetPCROverviewHeight(int Value);

    bool GetStatisticsAreaChecked(const QString& Area);
    void SetStatisticsAreaChecked(const QString& Area, bool Value);
    QString GetLatestPhoneNumbers(const QString& Frame);
    void SetLatestPhoneNumbers(const QString& Frame, const QString& Value);
    QString GetLatestRequirement(const QString& Frame, const QString& Req);
    void SetLatestRequirement(const QString& Frame, const QString& Req, const QString& Value);
    int GetSupportFunctionDesiredHeight(const QString& SupportFunctionName);
    void SetSupportFunctionDesiredHeight(const QString& SupportFunctionName, int Value);

    QString GetLatestCasUserName();
    void SetLatestCasUserName(const QString& Value);
    QString GetLatestCasUserDomain();
    void SetLatestCasUserDomain(const QString& Value);
    // The extension remembered where the connection's "DnStorage" says: HKEY_LOCAL_MACHINE or
    // HKEY_CURRENT_USER whatever the store's roots are; nowhere for none.
    QString GetLatestDn(TDNStorage DnStorage);
    void SetLatestDn(TDNStorage DnStorage, const QString& Value);

    // Deletes the stored panel heights; False only when they exist and cannot be deleted.
    bool ClearDesiredHeights();

private:
    static QString Key(const QString& Below);
    void WriteIntegerAt(const QString& Below, const QString& Name, int Value);
    void WriteStringAt(const QString& Below, const QString& Name, const QString& Value);
    void WriteBoolAt(const QString& Below, const QString& Name, bool Value);
    void WriteCheckedAt(HKEY Root, const QString& Below, const QString& Name, const QString& Value);
};
