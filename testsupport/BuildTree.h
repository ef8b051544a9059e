#pragma once
// Files of the build and the source tree that a test or a simulator finds by a macro: the macro
// holds the file's path relative to the build folder (CMake's ixo_build_paths), so the compile
// command is the same in every clone and the compiler cache serves a fresh clone in any folder.
// The build folder is found when the program runs, above the running program.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace ixotest {

// The build folder: the nearest folder above the running program that holds CMakeCache.txt.
inline QString buildFolder()
{
    static const QString folder = [] {
        QDir dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).dir();
        do {
            if (dir.exists(QStringLiteral("CMakeCache.txt")))
                return dir.absolutePath();
        } while (dir.cdUp());
        return QString();
    }();
    return folder;
}

// A path relative to the build folder, made absolute (an absolute one is kept).
inline QString inBuild(const QString& relative)
{
    if (QDir::isAbsolutePath(relative))
        return relative;
    return QDir::cleanPath(buildFolder() + QLatin1Char('/') + relative);
}

} // namespace ixotest
