/*
 * Checks the functions that take a pop request apart (request items, contact data, Base64, digest,
 * command line, form body), the listener's static address checks, and the copying of settings from
 * machine to user. Most tests run tables of input and expected output and share no state. The
 * settings test differs: it works on registry hives and a process-wide dialog hook, and its steps
 * build on one another, each write changing what the next settings object finds.
 */
#include "platform/registry/tests/TempHives.h"

#include "QxCommon/QxDialogsU.h"
#include "screen-pop/PopListenerU.h"
#include "screen-pop/PopStringU.h"
#include "screen-pop/QxCommandLineParamsU.h"
#include "screen-pop/QxRegistryU.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

// This file's own names, apart from those of the test files compiled with it.
namespace VistrelPopStringTestFile {

namespace {

// Turns a list into one line so that the tables can state it as text: "name|value" for an item
// with an equals sign, "<text>" for one without. "terminate;x=1" becomes "<terminate>, x|1".
QString Items(const QList<TPopItem>& L)
{
    QStringList out;
    for (const TPopItem& i : L)
        out << (i.HasName ? i.Name + "|" + i.Value : "<" + i.Value + ">");
    return out.join(", ");
}

} // namespace

TEST(PopStringTest, RequestItemsSplitAtSemicolonsOnly)
{
    struct Row {
        const char* name;
        QString text;
        QString items;
    };
    const Row rows[] = {
        {"plain", "seqNo=0;complete=true;data=QQ==", "seqNo|0, complete|true, data|QQ=="},
        {"blanks and breaks belong to items", " a = 1;\nb=2 ", " a | 1, \nb|2 "},
        {"empty items", "a=1;;b=2;", "a|1, <>, b|2, <>"},
        {"no name", "terminate;x=1", "<terminate>, x|1"},
        {"value with =", "data=a=b==", "data|a=b=="},
        {"empty", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Items(SplitPopItems(r.text)), r.items);
    }
    // The lookup ignores case and returns the first of several matches. "Terminate=" has a name
    // and an empty value and is found; a bare "terminate" has no name and is not.
    const auto items = SplitPopItems("SEQNO=1;seqno=2;Terminate=");
    ASSERT_NE(FindPopItem(items, "seqNo"), nullptr);
    EXPECT_EQ(FindPopItem(items, "seqNo")->Value, "1");
    EXPECT_NE(FindPopItem(items, "terminate"), nullptr);
    EXPECT_EQ(FindPopItem(SplitPopItems("terminate;a=1"), "terminate"), nullptr);
}

TEST(PopStringTest, ContactDataWithStarQuotes)
{
    struct Row {
        const char* name;
        QString text;
        QStringList items;
    };
    // A star quotes only at the start of an item. In "*s=a**b*;c=3" the first star opens the
    // quote, the pair stands for one star and the next single star closes it, which gives "s=a*b".
    // A trailing semicolon adds an empty item, yet an empty text gives no items at all.
    const Row rows[] = {
        {"plain", "a=1;b=2", {"a=1", "b=2"}},
        {"quoted holds semicolons", "*note=x;y*;b=2", {"note=x;y", "b=2"}},
        {"doubled star", "*s=a**b*;c=3", {"s=a*b", "c=3"}},
        {"star inside unquoted item", "s=a*b;c=3", {"s=a*b", "c=3"}},
        {"trailing semicolon", "a=1;", {"a=1", ""}},
        {"empty item", "a=1;;b=2", {"a=1", "", "b=2"}},
        {"unterminated quote", "a=1;*b=2;c", {"a=1", "b=2;c"}},
        {"text after the closing star", "*a=1*x;b=2", {"a=1", "x", "b=2"}},
        {"empty", "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SplitContactData(r.text), r.items);
    }
    QString v;
    // The result says whether the key exists and v carries its value, so "k=" (found, empty)
    // differs from "k" (not found).
    EXPECT_TRUE(FindContactValue({"contactId=1", "CONTACTID=2"}, "contactid", v));
    EXPECT_EQ(v, "1");
    EXPECT_TRUE(FindContactValue({"k="}, "K", v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(FindContactValue({"k"}, "k", v));
}

TEST(PopStringTest, Base64ByteForByteAndNeverFailing)
{
    // Every byte value has to come back as the character with the same code, so 0xE5 gives U+00E5.
    // Decoding as UTF-8 would break this from 0x80 upwards.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QString decoded = DecodePopData(QString::fromLatin1(all.toBase64()));
    // Has to stop the test on a wrong size, since the loop below reads 256 positions.
    ASSERT_EQ(decoded.size(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(decoded.at(i).unicode(), i);
    EXPECT_EQ(DecodePopData("YWJj"), "abc");
    EXPECT_EQ(DecodePopData("Y W\nJ j"), "abc"); // characters outside the alphabet are skipped
    EXPECT_EQ(DecodePopData("YW€Jj"), "abc");
    EXPECT_EQ(DecodePopData(""), "");
}

TEST(PopStringTest, DigestOverCreateTimeContactIdAndSalt)
{
    const QString salt = "0123456789abcdef";
    // The digest is MD5 in lower-case hex over the three fields joined by "::".
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash("20240101 10:00:00::C42::0123456789abcdef", QCryptographicHash::Md5).toHex());
    EXPECT_EQ(PopDigest("20240101 10:00:00", "C42", salt), expected);
    // Latin-1 characters are digested as their single byte.
    EXPECT_EQ(PopDigest("t", "Åsa", "s"),
              QString::fromLatin1(QCryptographicHash::hash("t::\xC5sa::s", QCryptographicHash::Md5).toHex()));
    // The comparison is exact: upper-case hex differs, and so do the first 31 of the 32
    // characters.
    EXPECT_TRUE(SameDigest(expected, expected));
    EXPECT_FALSE(SameDigest(expected, expected.toUpper()));
    EXPECT_FALSE(SameDigest(expected, expected.left(31)));
    EXPECT_FALSE(SameDigest(expected, ""));
    EXPECT_TRUE(SameDigest("", ""));
}

TEST(PopStringTest, CommandLinePrefix)
{
    struct Row {
        const char* name;
        QStringList params;
        QString payload;
        QString logged; // text (code)
    };
    // The prefix may stand anywhere in the parameter, but its case has to match, and the payload
    // is what follows it. Automation switches are left out before counting, so "-automation" with
    // one pop is accepted while "a" and "b" are refused with 18013.
    const Row rows[] = {
        {"none", {}, "", ""},
        {"lower-case prefix", {"norvanefarlanepop:seqNo=0;x=1"}, "seqNo=0;x=1", ""},
        {"prefix inside", {"xx norvanefarlanepop:abc"}, "abc", ""},
        {"mixed case refused", {"NorvaneFarlanePop:abc"}, "", "Ixo Vistrel was called with invalid parameters: NorvaneFarlanePop:abc (18012)"},
        {"two", {"a", "b"}, "", "Ixo Vistrel was called with invalid parameters (18013)"},
        {"automation switch does not count", {"-automation", "norvanefarlanepop:p"}, "p", ""},
        {"switch alone", {"/Embedding"}, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QString logged;
        // The callback records what would be logged, with its code. It stays unset when nothing is
        // logged, which the rows state as an empty text.
        const QString payload = GetPopPayload(r.params, [&](const QString& T, int C) { logged = QString("%1 (%2)").arg(T).arg(C); });
        EXPECT_EQ(payload, r.payload);
        EXPECT_EQ(logged, r.logged);
    }
    // A plus sign in the Base64 data has to travel as %2B, because the form parser below reads a
    // bare plus as a blank.
    EXPECT_EQ(PopFormBody("seqNo=0;data=a+b/c= d"), "popString=seqNo%3D0%3Bdata%3Da%2Bb%2Fc%3D%20d");
    // A field without an equals sign is kept with an empty value, and escaped bytes are read as
    // UTF-8: %C3%A5 gives å.
    EXPECT_EQ(TPopListener::ParseForm("popString=seqNo%3D0%3Bdata%3Da%2Bb+c&x&y=%C3%A5"),
              (QList<QPair<QString, QString>>{{"popString", "seqNo=0;data=a+b c"}, {"x", ""}, {"y", "å"}}));
}

TEST(PopStringTest, LoopbackAddressesAndHostNames)
{
    for (const char* a : {"127.0.0.1", "::1", "0:0:0:0:0:0:0:1"})
        EXPECT_TRUE(TPopListener::IsLoopbackAddress(a)) << a;
    for (const char* a : {"127.0.0.2", "10.0.0.1", "::ffff:10.0.0.1", "", "localhost"})
        EXPECT_FALSE(TPopListener::IsLoopbackAddress(a)) << a;
    for (const char* h : {"localhost", "LOCALHOST:8080", "127.0.0.1:1", "[::1]:80", "[::1]"})
        EXPECT_TRUE(TPopListener::IsLoopbackHost(h)) << h;
    // The whole host has to match, not its beginning. After it only a numeric port may follow, so
    // "localhost:x" and "[::1]x" are refused.
    for (const char* h : {"evil.example", "localhost.evil.example", "127.0.0.1.nip.io", "[::2]", "localhost:x", "", "[::1]x"})
        EXPECT_FALSE(TPopListener::IsLoopbackHost(h)) << h;
}

// --- Settings store -------------------------------------------------------------------------------

namespace {

// Creates the key if needed and stores an int as an integer, anything else as text. A failed
// ASSERT_TRUE leaves only this helper; the calling test goes on.
void Put(HKEY Root, const QString& Name, const QVariant& Value)
{
    TRegistry r;
    r.SetRootKey(Root);
    ASSERT_TRUE(r.OpenKey(vistrel::FarlaneKey, true));
    if (Value.typeId() == QMetaType::Int)
        r.WriteInteger(Name, Value.toInt());
    else
        r.WriteString(Name, Value.toString());
}

QString Get(HKEY Root, const QString& Name)
{
    TRegistry r;
    r.SetRootKey(Root);
    if (!r.OpenKeyReadOnly(vistrel::FarlaneKey) || !r.ValueExists(Name))
        return "<none>";
    return r.GetDataType(Name) == TRegDataType::rdInteger ? QString::number(r.ReadInteger(Name)) : r.ReadString(Name);
}

} // namespace

TEST(VistrelSettingsTest, UserValuesComeFromTheMachineWhenMissingOrOlder)
{
    // Has to stand before the first Put, so that the writes below go to the temporary hives.
    TTempHives hives;
    TQxScriptedDialogs dialogs;
    SetQxDialogs(&dialogs);

    Put(HKEY_LOCAL_MACHINE, "VistrelPort", 8123);
    Put(HKEY_LOCAL_MACHINE, "VistrelConfigFile", "/m/rule.js");
    Put(HKEY_LOCAL_MACHINE, "LatestUpdate", "20240101 10:00:00");
    Put(HKEY_LOCAL_MACHINE, "VistrelPopSalt", "machine-salt");
    {
        vistrel::TQxRegistry reg; // the user has nothing: everything is copied
        EXPECT_EQ(reg.VistrelPort(), 8123);
        EXPECT_EQ(reg.VistrelConfigFile(), "/m/rule.js");
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "LatestSyncToLocalMachine"), "20240101 10:00:00");
        EXPECT_EQ(reg.VistrelPopSalt(), "machine-salt");
    }
    // The user's own values stay while the machine's are not newer.
    Put(HKEY_CURRENT_USER, "VistrelPort", 9000);
    Put(HKEY_CURRENT_USER, "VistrelPopSalt", "user-salt");
    {
        vistrel::TQxRegistry reg;
        // Both stamps are now 20240101 10:00:00. Equal does not count as newer, so the user's 9000
        // stays.
        EXPECT_EQ(reg.VistrelPort(), 9000);
        EXPECT_EQ(reg.VistrelPopSalt(), "machine-salt"); // never the user's
    }
    // A newer machine stamp copies both values again.
    Put(HKEY_LOCAL_MACHINE, "LatestUpdate", "20240102 08:00:00");
    Put(HKEY_LOCAL_MACHINE, "VistrelConfigFile", "/m/new.js");
    {
        vistrel::TQxRegistry reg;
        // The newer stamp makes the machine's 8123 replace the user's 9000, and the user's sync
        // stamp moves on to the machine's.
        EXPECT_EQ(reg.VistrelPort(), 8123);
        EXPECT_EQ(reg.VistrelConfigFile(), "/m/new.js");
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "LatestSyncToLocalMachine"), "20240102 08:00:00");
    }
    // A machine stamp that does not read as a date never counts as newer; a user stamp that
    // does not read always counts as older.
    Put(HKEY_CURRENT_USER, "VistrelPort", 9001);
    Put(HKEY_LOCAL_MACHINE, "LatestUpdate", "garbage");
    EXPECT_FALSE(vistrel::TQxRegistry().LocalMachineNewerThanCurrentUserSettings());
    Put(HKEY_LOCAL_MACHINE, "LatestUpdate", "20240102 08:00:00");
    Put(HKEY_CURRENT_USER, "LatestSyncToLocalMachine", "x");
    // Constructing the object does the copying. The unreadable "x" counts as older, so the user's
    // stamp is replaced by the machine's, and after that the machine is no longer newer.
    vistrel::TQxRegistry reg;
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "LatestSyncToLocalMachine"), "20240102 08:00:00");
    EXPECT_FALSE(reg.LocalMachineNewerThanCurrentUserSettings());
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    // The hook holds a pointer to the local dialogs object and has to be cleared before that
    // object goes.
    SetQxDialogs(nullptr);
}

} // namespace VistrelPopStringTestFile
