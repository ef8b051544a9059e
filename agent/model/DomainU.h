#pragma once
// Domains (the queues and waiting lists of the contact centre) as the areas and the finder know
// them, and the momentary queue figures of a domain that the server reports.
//
// Domain infos are built on the port thread from a parsed message and handed over whole.

#include "QxCommon/QxObjectU.h"

#include <QString>

#include <cstdint>
#include <memory>

// A word outside its table gives the None member; such a domain reads the word back as received.
enum TDomainMedia { dmCall, dmIPCall, dmEmail, dmFax, dmChat, dmCampaign, dmNone };
enum TDomainDistr { distPush, distPull, distInquiry, distDialer, distQWL, distExt, distNone };
enum TDomainDirection { dirInbound, dirOutbound, dirCampaign, dirNone };
enum TDomainDynamicType { ddtAgents, ddtDefault, ddtStatic, ddtNone };

TDomainMedia StrToDomainMedia(const QString& Word);
TDomainDistr StrToDomainDistr(const QString& Word);
TDomainDirection StrToDomainDirection(const QString& Word);
TDomainDynamicType StrToDomainDynamicType(const QString& Word);
// The word of a member; empty for None.
QString DomainMediaToStr(TDomainMedia Value);
QString DomainDistrToStr(TDomainDistr Value);
QString DomainDirectionToStr(TDomainDirection Value);
QString DomainDynamicTypeToStr(TDomainDynamicType Value);

class TDomain : public TQxObject {
public:
    TDomain(const QString& DBName, TQxObject* OrgArea, const QString& GuiName, const QString& Media,
            const QString& Direction, const QString& Distribution, const QString& InquiryInfoText,
            const QString& DynamicType, bool ShowAtInquiry, int Threshold1, int Threshold2,
            bool PlaceInQEscalation);
    TDomain(const TDomain& Template, TQxObject* NewOwner = nullptr);

    QString ClassName() const override { return QStringLiteral("TDomain"); }
    std::unique_ptr<TQxObject> Clone() const override;
    // Media, direction and distribution words and the GUI name run together.
    QString GetDisplayText() const override;
    void SetGuiName(const QString& Value) override;

    QString Media() const;
    QString Direction() const;
    QString Distribution() const;
    QString DynamicTypeWord() const;
    TDomainMedia DMedia() const { return FMedia; }
    TDomainDistr DDistr() const { return FDistribution; }
    TDomainDirection DDir() const { return FDirection; }
    TDomainDynamicType DynamicType() const { return FDynamicType; }
    const QString& InquiryInfoText() const { return FInquiryInfoText; }
    bool ShowAtInquiry() const { return FShowAtInquiry; }
    const QString& InquiryHint() const { return FInquiryHint; }
    int Threshold1() const { return FThresHold1; }
    int Threshold2() const { return FThresHold2; }
    bool PlaceInQEscalation() const { return FPlaceInQEscalation; }
    // The enquiry text, or the GUI name when there is none.
    QString GetAlternateText() const;

private:
    TDomainMedia FMedia;
    TDomainDistr FDistribution;
    TDomainDirection FDirection;
    QString FInquiryInfoText;
    bool FShowAtInquiry;
    QString FInquiryHint;
    std::int32_t FThresHold1;
    std::int32_t FThresHold2;
    TDomainDynamicType FDynamicType;
    bool FPlaceInQEscalation;
    // The words as received, for words outside the tables.
    QString FMediaWord, FDistributionWord, FDirectionWord, FDynamicTypeWord;
    // Lists key and sort domains by it; the words never change, so it changes with the GUI name.
    QString FDisplayText;
};

class TDomainInfo : public TQxObject {
public:
    TDomainInfo(const QString& DBName, TQxObject* OrgArea, const QString& GuiName,
                int NumberOfAvailableAgents, int EstQueueTime, int EstQueuePosition);
    TDomainInfo(const TDomainInfo& Template, TQxObject* NewOwner = nullptr);

    QString ClassName() const override { return QStringLiteral("TDomainInfo"); }
    std::unique_ptr<TQxObject> Clone() const override;

    int NumberOfAvailableAgents() const { return FNumberOfAvailableAgents; }
    int EstQueueTime() const { return FEstQueueTime; }
    int EstQueuePosition() const { return FEstQueuePosition; }

private:
    std::int32_t FNumberOfAvailableAgents;
    std::int32_t FEstQueueTime;
    std::int32_t FEstQueuePosition;
};
