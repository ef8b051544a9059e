// main() for every test executable: the right application object, so code that posts events
// or uses timers works the way it does in the programs.
#include <gtest/gtest.h>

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
    IxoTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
