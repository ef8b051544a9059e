// The frame and value codec both ends of the application-server link share.
#include "platform/appserver/AppServerWire.h"

#include "testsupport/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace appserver;

namespace {

// The rows run in both directions, and the type id is compared as well as the value, because
// QVariant equality alone takes an int 7 and a qlonglong 7 as equal.
TEST(AppServerWire, ValuesKeepTheirTypeBothWays)
{
    struct Row {
        const char* name;
        QVariant value;
        QByteArray json;
        QVariant back; // invalid: the same as value
    };
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
    // The integer row is -(2^53 + 1), which a double cannot hold: a codec going through double
    // would lose its last digit. Bytes travel as base64, so 00 ff becomes "AP8=".
    const Row rows[] = {
        {"null", QVariant(), "null", {}},
        {"empty text is not null", QString(""), R"("")", {}},
        {"text", QStringLiteral("å \"q\" \u20ac"), R"("å \"q\" €")", {}},
        {"integer", QVariant(qlonglong(-9007199254740993LL)), "-9007199254740993", {}},
        {"int widens", QVariant(7), "7", QVariant(qlonglong(7))},
        {"Boolean", true, "true", {}},
        {"date", when, R"({"date":"2024-02-29T23:59:58.125"})", {}},
        {"bytes", QByteArray("\x00\xff", 2), R"({"bytes":"AP8="})", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QJsonValue j = wire::ToJson(r.value);
        // A value is written inside a one-element array because QJsonDocument takes only an array
        // or an object at its top, hence the added brackets.
        EXPECT_EQ(QJsonDocument(QJsonArray{j}).toJson(QJsonDocument::Compact), "[" + r.json + "]");
        const QVariant back = wire::FromJson(j);
        const QVariant expected = r.back.isValid() ? r.back : r.value;
        EXPECT_EQ(back.typeId(), expected.typeId());
        EXPECT_EQ(back, expected);
    }
}

TEST(AppServerWire, UncarriedValuesAreRefused)
{
    EXPECT_THROW(wire::ToJson(QVariant(1.5)), EAppServerError);
    EXPECT_THROW(wire::FromJson(QJsonValue(1.5)), EAppServerError);
    EXPECT_THROW(wire::FromJson(QJsonArray{1}), EAppServerError);
    EXPECT_THROW(wire::FromJson(QJsonObject{{QStringLiteral("date"), QStringLiteral("yesterday")}}), EAppServerError);
    EXPECT_THROW(wire::FromJson(QJsonObject{{QStringLiteral("bytes"), QStringLiteral("*not base64*")}}),
                 EAppServerError);
}

TEST(AppServerWire, FramesAreCutFromAnyPiecesAndGuarded)
{
    const QByteArray a = wire::EncodeFrame(QJsonObject{{QStringLiteral("id"), 1}});
    const QByteArray b = wire::EncodeFrame(QJsonObject{{QStringLiteral("id"), 2}});
    // The four bytes in front are the body's length, highest byte first: {"id":1} has 8 bytes.
    EXPECT_EQ(a.left(4), QByteArray::fromHex("00000008"));
    const QByteArray both = a + b;
    wire::TFrameReader r;
    QJsonObject doc;
    QList<int> ids;
    for (char ch : both) { // one byte at a time
        r.Append(QByteArray(1, ch));
        // Next stays false until a frame's last byte is in, so each id is collected once.
        while (r.Next(doc))
            ids << doc.value(QLatin1String("id")).toInt();
    }
    EXPECT_EQ(ids, (QList<int>{1, 2}));
    EXPECT_FALSE(r.Pending());

    wire::TFrameReader huge;
    // 0x04000001 is 64 MiB plus one byte. No body follows, so the refusal must come from the
    // length alone.
    huge.Append(QByteArray::fromHex("04000001"));
    EXPECT_THROW(huge.Next(doc), EAppServerError) << "beyond the 64 MiB limit";
    wire::TFrameReader notObject;
    // The length is right and the JSON valid, but a frame has to hold an object.
    notObject.Append(QByteArray::fromHex("00000002") + "[]");
    EXPECT_THROW(notObject.Next(doc), EAppServerError);
    wire::TFrameReader broken;
    broken.Append(QByteArray::fromHex("00000003") + "{x}");
    EXPECT_THROW(broken.Next(doc), EAppServerError);
}

} // namespace
