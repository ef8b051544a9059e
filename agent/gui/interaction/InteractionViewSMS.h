#pragma once
// The panel "InteractionViewSMS": the text of an SMS from the interaction history, read when the
// shown interaction changes (quoted-printable, UTF-8); a failed read leaves it empty. Its desired
// height is read at creation and, with "auto_min_supfunc" on, kept when it goes.

#include "gui/panels/BasePanelU.h"

#include <QByteArray>
#include <QString>

class QPlainTextEdit;

class TInteractionViewSMSFrm : public TBasePanel
{
    Q_OBJECT
public:
    explicit TInteractionViewSMSFrm(TPanelManager* Owner);

    void OnCreate() override;
    void OnDestroy() override;
    int InteractionID() const { return FInteractionID; }
    void SetInteractionID(int Value);

    QPlainTextEdit* memBody;

private:
    int FInteractionID = -1;
};

// Quoted-printable text ("=C3=A5", soft line breaks "=\r\n") to its bytes.
QByteArray DecodeQuotedPrintable(const QByteArray& Text);
