// main() for every test executable: the right application object, so code that posts events
// or uses timers works the way it does in the programs.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#ifdef IXO_TEST_GUI
#include <QApplication>
using IxoTestApplication = QApplication;
#else
#include <QCoreApplication>
using IxoTestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#ifdef IXO_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // The user's data and cache folders of this run (and the programs it starts): never the real
    // ~/.local/share and ~/.cache, where logs and caches a test does not place itself would land.
    // A test that needs a folder of its own still sets one (the hives: TTempHives).
    QTemporaryDir scratch;
    if (scratch.isValid()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    }
#ifdef IXO_TEST_GUI
    // As the programs set it: the web panels' engine shares the OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    IxoTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
