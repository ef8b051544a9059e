#pragma once
// One key of a contact-data panel: the contact-data key, its label, how many text lines its
// editor has, and whether the agent may fill it in.

#include "QxCommon/SystemU.h"

#include <QString>

enum TEntryPrinciple { epOptional, epMandatory, epLocked };

class TContactDataPanelKey : public TObject {
public:
    // A key made in code: optional when editable, else locked.
    TContactDataPanelKey(const QString& UdataKey, int Rows, bool Edit, const QString& GuiDescription);

    QString ClassName() const override { return QStringLiteral("TContactDataPanelKey"); }

    const QString& UdataKey() const { return FUdataKey; }
    const QString& GuiDescription() const { return FGuiDescription; }
    int Rows() const { return FRows; }
    bool Edit() const { return FEdit; }
    TEntryPrinciple EntryPrinciple() const { return FEntryPrinciple; }

private:
    bool FEdit;
    QString FGuiDescription;
    int FRows;
    QString FUdataKey;
    TEntryPrinciple FEntryPrinciple;
};
