#pragma once
// The main window started on a free loopback port with the counting rule, the machine's settings
// in scratch hives and scripted dialogs, and a real HTTP client to post pop requests to it.

#include "platform/registry/tests/TempHives.h"

#include "QxCommon/QxDialogsU.h"
#include "screen-pop/QxVistrel_Main.h"
#include "screen-pop/tests/VistrelPopHelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>

#include <httplib.h>

#include <memory>

namespace poptest {

class TVistrelFormFixture : public ::testing::Test {
protected:
    TVistrelFormFixture()
    {
        SetQxDialogs(&dialogs);
        port = FreePort();
        rule = hives.Path("rule.js");
        WriteFile(rule, CountingRule);
        SetMachineSettings(port, rule);
    }
    ~TVistrelFormFixture() override
    {
        form.reset();
        SetQxDialogs(nullptr);
    }

    TForm1& Start(const QStringList& Params = {})
    {
        form = std::make_unique<TForm1>(Params);
        notices = std::make_unique<QSignalSpy>(form.get(), &TForm1::NoticeShown);
        ends = std::make_unique<QSignalSpy>(form.get(), &TForm1::EndRequested);
        return *form;
    }

    // POSTs a pop request as a form, the way the forwarding instance and the browser do.
    httplib::Result Post(const QString& PopString, const httplib::Headers& Headers = {})
    {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30, 0);
        const QByteArray body = "popString=" + QUrl::toPercentEncoding(PopString);
        return c.Post("/", Headers, body.constData(), static_cast<size_t>(body.size()),
                      "application/x-www-form-urlencoded");
    }

    int Pops() const { return form->SessionVariables().GetParamByName("pops").toInt(); }
    int LoggedCount(const QString& Text) const
    {
        int n = 0;
        for (const QString& l : form->LogLines())
            n += l.contains(Text) ? 1 : 0;
        return n;
    }
    bool Logged(const QString& Text) const { return LoggedCount(Text) > 0; }

    TTempHives hives;
    TQxScriptedDialogs dialogs;
    int port = 0;
    QString rule;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QSignalSpy> notices;
    std::unique_ptr<QSignalSpy> ends;
};

} // namespace poptest
