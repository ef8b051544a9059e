#include "platform/script/ScriptControl.h"

#include <gtest/gtest.h>

#include <QObject>

using script::EScriptError;
using script::TScriptControl;

TEST(ScriptControlSmoke, Runs)
{
    TScriptControl sc;
    sc.SetLanguage("JScript");
    sc.AddCode("function Vistrel() { return 1 + 2; }");
    EXPECT_EQ(sc.Run("Vistrel").toInt(), 3);
}
