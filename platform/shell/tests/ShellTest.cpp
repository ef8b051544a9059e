/*
 * Exercises the shell opening routines against a recording opener, so no real program starts. The
 * fixture installs that opener together with a confirmation that logs each question and answers
 * FAnswer. A test then calls ShellOpenFile, ShellExecuteVerb or ClassifyShellTarget and compares
 * the recorded verb and URL with what the name should lead to. Both hooks are set before a test
 * and cleared after it.
 */
#include "platform/shell/ShellU.h"

#include "testsupport/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class TRecordingOpener : public IShellOpener {
public:
    bool Open(const QUrl& Url) override
    {
        Calls << QStringLiteral("open ") + Url.toString();
        return OpenSucceeds;
    }
    bool OpenWith(const QUrl& Url) override
    {
        Calls << QStringLiteral("openas ") + Url.toString();
        return true;
    }

    QStringList Calls;
    // False makes Open report failure after recording the call, which drives ShellOpenFile into
    // its Open With fallback.
    bool OpenSucceeds = true;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetShellOpener(&FOpener);
        SetConfirmRunProgram([this](const QString& name) {
            FAsked << name;
            return FAnswer;
        });
    }
    void TearDown() override
    {
        // The opener and the confirmation both point into this fixture, which is destroyed after
        // TearDown, so neither may stay installed.
        SetShellOpener(nullptr);
        SetConfirmRunProgram(nullptr);
    }

    QString MakeFile(const QString& name, const QByteArray& content, bool executable = false)
    {
        const QString path = FDir.path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return path;
    }

    // Gives the same text form as the recorder's toString, so the expected and recorded calls
    // compare equal.
    static QString FileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

    ixotest::TempFolder FDir;
    TRecordingOpener FOpener;
    QStringList FAsked;
    // Declines by default, so a test that expects a program to open has to set it.
    bool FAnswer = false;
};

} // namespace

TEST_F(ShellTest, OpensWebAndMailLinks)
{
    for (const char* link : {"http://example.com/a?b=c", "https://example.com/", "mailto:someone@example.com",
                             "HTTPS://example.com/x"}) {
        SCOPED_TRACE(link);
        // Cleared for each link, so the size check below counts this link's call alone.
        FOpener.Calls.clear();
        EXPECT_TRUE(ShellOpenFile(QLatin1String(link), false));
        ASSERT_EQ(FOpener.Calls.size(), 1);
        EXPECT_TRUE(FOpener.Calls[0].startsWith(QLatin1String("open ")));
    }
    EXPECT_TRUE(FAsked.isEmpty());
}

TEST_F(ShellTest, WwwNamesOpenAsHttp)
{
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("www.x.se/a?b=1"), false));
    EXPECT_TRUE(ShellOpenFile(QStringLiteral("WWW.x.se"), true));
    EXPECT_EQ(FOpener.Calls, (QStringList{"open http://www.x.se/a?b=1", "openas http://www.x.se"}));
}

TEST_F(ShellTest, RefusesOtherSchemesAndEmptyNames)
{
    for (const char* name : {"", "  ", "javascript:alert(1)", "ftp://example.com/f", "smb://host/share",
                             "vbscript:x", "http:///nohost", "foo:bar"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ShellOpenFile(QLatin1String(name), false));
        EXPECT_FALSE(ShellOpenFile(QLatin1String(name), true));
        EXPECT_FALSE(ShellExecuteVerb(QLatin1String(name), 0));
        EXPECT_FALSE(ShellExecuteVerb(QLatin1String(name), 1));
    }
    EXPECT_TRUE(FOpener.Calls.isEmpty());
}

TEST_F(ShellTest, OpensPlainLocalFilesWithoutAsking)
{
    const QString doc = MakeFile(QStringLiteral("report.txt"), "hello");
    EXPECT_TRUE(ShellOpenFile(doc, false));
    EXPECT_TRUE(ShellOpenFile(FileUrl(doc), false));
    EXPECT_EQ(FOpener.Calls, QStringList({QStringLiteral("open ") + FileUrl(doc), QStringLiteral("open ") + FileUrl(doc)}));
    EXPECT_TRUE(FAsked.isEmpty());
}

TEST_F(ShellTest, AsksBeforeOpeningAFileThatWouldRun)
{
    // The desktop entry and the script are made without the execute bit, so the kind of file alone
    // must be enough to classify them as programs.
    const QString programs[] = {
        MakeFile(QStringLiteral("tool"), "\x7f" "ELF", true),
        MakeFile(QStringLiteral("launcher.desktop"), "[Desktop Entry]\nType=Application\nExec=sh\n"),
        MakeFile(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n"),
    };
    for (const QString& p : programs) {
        SCOPED_TRACE(p.toStdString());
        QUrl url;
        EXPECT_EQ(ClassifyShellTarget(p, url), TShellTarget::LocalProgram);

        FAsked.clear();
        FOpener.Calls.clear();
        FAnswer = false;
        EXPECT_FALSE(ShellOpenFile(p, false));
        EXPECT_FALSE(ShellExecuteVerb(FileUrl(p), 0));
        // One question comes from ShellOpenFile and one from ShellExecuteVerb, so the path and the
        // file URL are treated alike.
        EXPECT_EQ(FAsked.size(), 2);
        EXPECT_TRUE(FOpener.Calls.isEmpty()); // a refusal does not fall back to Open With

        FAnswer = true;
        EXPECT_TRUE(ShellOpenFile(p, false));
        EXPECT_EQ(FOpener.Calls, QStringList{QStringLiteral("open ") + FileUrl(p)});
    }
}

TEST_F(ShellTest, WithoutAConfirmationProgramsAreRefused)
{
    SetConfirmRunProgram(nullptr);
    const QString tool = MakeFile(QStringLiteral("tool"), "#!/bin/sh\n", true);
    EXPECT_FALSE(ShellOpenFile(tool, false));
    EXPECT_TRUE(FOpener.Calls.isEmpty());
}

TEST_F(ShellTest, OpenWithIsOfferedOnRequestAndWhenOpeningFails)
{
    const QString doc = MakeFile(QStringLiteral("notes.odt"), "x");
    const QString tool = MakeFile(QStringLiteral("tool"), "#!/bin/sh\n", true);

    // Choosing the program runs nothing by itself, so no question is asked.
    EXPECT_TRUE(ShellOpenFile(tool, true));
    EXPECT_TRUE(ShellExecuteVerb(tool, 1));
    EXPECT_TRUE(FAsked.isEmpty());

    FOpener.Calls.clear();
    FOpener.OpenSucceeds = false;
    EXPECT_TRUE(ShellOpenFile(doc, false));
    EXPECT_EQ(FOpener.Calls, QStringList({QStringLiteral("open ") + FileUrl(doc), QStringLiteral("openas ") + FileUrl(doc)}));
    // ShellExecuteVerb has no fallback and hands the failure back; verb 2 is neither open nor
    // openas.
    EXPECT_FALSE(ShellExecuteVerb(doc, 0));
    EXPECT_FALSE(ShellExecuteVerb(doc, 2));
}
