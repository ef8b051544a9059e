#pragma once
// Reading mail in a private cache root: the panel core over a document view.

#include "agent/mail/MailDocumentViewU.h"
#include "agent/mail/MailLoaderU.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class MailFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid());
        FOldRuntime = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Runtime.path()));
        Core = std::make_unique<TMailPanelCore>(View);
    }
    void TearDown() override
    {
        Core.reset();
        qputenv("XDG_CACHE_HOME", FOldRuntime);
    }

    // A mail written with line feeds, sent as CR LF; one character per byte.
    static QString Crlf(const char* Text)
    {
        QString s = QString::fromLatin1(Text);
        s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return s;
    }
    void Read(const char* Text) { Core->SetMimeText(Crlf(Text)); }

    QStringList FileNames() const
    {
        QStringList names;
        for (const auto& item : View.Items)
            names.append(QFileInfo(item.Path).fileName());
        return names;
    }
    QByteArray FileBytes(int Item) const
    {
        QFile f(View.Items[Item].Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir Runtime;
    TDocumentMailView View;
    std::unique_ptr<TMailPanelCore> Core;

private:
    QByteArray FOldRuntime;
};
