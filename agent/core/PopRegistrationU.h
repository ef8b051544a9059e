#pragma once
// Whether the screen-pop program's automation class can be created, and its registration run.
// "Registered": the class's name is owned or activatable on the session bus. Otherwise the
// program is run from Vazad's own folder with "/regserver" (an argument list, no shell).

#include "agent/core/QxAgentFacadesU.h"

class TPopRegistration final : public IPopRegistration {
public:
    // Folder: where the screen-pop program lies (Vazad's own folder).
    explicit TPopRegistration(QString Folder, QString Program = QStringLiteral("vistrel"));
    bool IsRegistered() override;
    // 33 when the run ended with exit code 0; 2 program not found, 5 not permitted, 1 otherwise
    // (logged as "Unknown error: 1").
    int RunRegistration() override;

    static constexpr const char* ClassName = "QxVistrelLib.TQxVistrel";

private:
    QString FFolder;
    QString FProgram;
};
