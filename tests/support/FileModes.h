#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

/// The permission bits of `path` as the system keeps them (0600, 0755, ...);
/// -1 when there is nothing there.
inline int fileMode(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

/// Permission bits do not stop root from writing: a case that rests on them
/// cannot be shown there (CI runs as root).
inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}
