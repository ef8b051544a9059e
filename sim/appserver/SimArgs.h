/*
 * Gives a simulated server method typed access to the arguments of one call. Building a TArgs
 * checks the argument count first, so later reads can index the list without a test of their own.
 * Results go back through Set into the same list, and P and NowDbText build bind values and time
 * text for the database.
 */
#pragma once
// Argument access for the simulated server's methods, with the checks a late-bound call makes.

#include "platform/appserver/AppServerErrors.h"
#include "sim/appserver/SimMethods.h"

#include <QDateTime>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace simappserver {

class TArgs {
public:
    // Keeps a reference to the call, so the call must outlive this object.
    TArgs(TSimCall& C, int Count) : FC(C)
    {
        if (FC.Args.size() != Count)
            throw TSimError{true, appserver::DISP_E_BADPARAMCOUNT, QStringLiteral("Invalid number of parameters")};
    }
    QString Str(int I) const
    {
        const QVariant& v = FC.Args[I];
        if (v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromLatin1(v.toByteArray());
        // A plain int is refused here: numbers pass as text just when they are held as LongLong.
        if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::LongLong)
            return v.toString();
        Mismatch();
    }
    qint64 Int(int I) const
    {
        const QVariant& v = FC.Args[I];
        if (v.isNull())
            return 0;
        bool ok = false;
        // toLongLong never runs for a Bool, so ok stays false for one and the test below has to
        // leave Bool out.
        const qint64 r = v.typeId() == QMetaType::Bool ? qint64(v.toBool()) : v.toLongLong(&ok);
        if (v.typeId() != QMetaType::Bool && !ok)
            Mismatch();
        return r;
    }
    QByteArray Bytes(int I) const
    {
        const QVariant& v = FC.Args[I];
        // Text becomes UTF-8 here, while Str reads bytes as Latin-1, so the two don't undo each
        // other beyond ASCII.
        if (v.typeId() == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    }
    void Set(int I, const QVariant& V) { FC.Args[I] = V; }

    TSimAppServerDb& Db() const { return FC.Db; }
    TSimSession& Session() const { return FC.Session; }
    const QString& UploadFolder() const { return FC.UploadFolder; }

private:
    [[noreturn]] static void Mismatch()
    {
        throw TSimError{true, appserver::DISP_E_TYPEMISMATCH, QStringLiteral("Type mismatch")};
    }
    TSimCall& FC;
};

// A key given twice keeps its last value, since insert replaces.
inline QVariantMap P(std::initializer_list<std::pair<const char*, QVariant>> L)
{
    QVariantMap m;
    for (const auto& [k, v] : L)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

inline QString NowDbText()
{
    // Local time; the fixed-width fields, largest first, make the text sort in time order.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace simappserver
