// Fuzz target of reading received mail: any bytes, as the server's text, into a fresh panel.
// Nothing may crash or hang, and the attachments are regular files with valid names inside the
// panel's folder, which goes whole when the panel does.
#include "agent/mail/MailDocumentViewU.h"
#include "agent/mail/MailLoaderU.h"

#include "QxCommon/SystemU.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// One folder serves every input of the process: it becomes the cache root in LLVMFuzzerInitialize,
// so whatever an input leaves behind is still there when the next one is checked.
QTemporaryDir* Runtime = nullptr;

[[noreturn]] void Fail(const char* What, const QString& Detail)
{
    std::fprintf(stderr, "%s: %s\n", What, Detail.toUtf8().constData());
    std::abort();
}

bool ValidName(const QString& Name)
{
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..") || Name.toUtf8().size() > 255)
        return false;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const QChar c = Name[i];
        // A pair is one character; a lone half cannot be written.
        if (c.isHighSurrogate() && i + 1 < Name.size() && Name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Set before the application is built, since Qt picks its platform plugin in that constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    Runtime = new QTemporaryDir();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(Runtime->path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // Latin-1 turns each byte into the one character of the same value, so no input is rejected or
    // altered before the reader sees it.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const QString root = Runtime->path() + QStringLiteral("/IxoMail");
    {
        // The core is declared after the view it refers to and so is destroyed first; both must be
        // gone at the closing brace, because the checks below expect an empty root.
        TDocumentMailView view;
        TMailPanelCore core(view);
        try {
            // Refusing the text with an Exception is a valid outcome; items added before it are
            // still checked.
            core.SetMimeText(text);
        } catch (const Exception&) {
        }
        QString folder;
        for (const auto& item : view.Items) {
            if (item.Path.isEmpty())
                continue;
            const QFileInfo info(item.Path);
            // The first attachment fixes the folder; later ones must share it, and it must lie
            // directly below the root.
            if (folder.isEmpty())
                folder = info.path();
            if (info.path() != folder || QFileInfo(folder).path() != root)
                Fail("attachment outside the panel's folder", item.Path);
            if (!ValidName(info.fileName()))
                Fail("invalid attachment name", info.fileName());
            struct stat st {};
            // lstat does not follow links, so a symbolic link to a regular file fails here too.
            if (::lstat(QFile::encodeName(item.Path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                Fail("attachment is no regular file", item.Path);
        }
    }
    if (!QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        Fail("the panel's folder stayed", root);
    const QStringList left = QDir(Runtime->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Nothing at all is also accepted, for inputs that never make the folder.
    if (left != QStringList{QStringLiteral("IxoMail")} && !left.isEmpty())
        Fail("something written outside the folder", left.join(QLatin1Char(',')));
    return 0;
}
