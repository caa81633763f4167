#include "Shared/PrivateFiles.h"

#include "Shared/WholeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {
constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOthers
    = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Takes away what others may do, and nothing from the owner: a file or folder
// the user made read-only stays so, and its writes fail where they can be seen.
void closeToOthers(const QFileInfo& info)
{
    const QFile::Permissions mode = info.permissions();
    if (mode & kOthers)
        QFile::setPermissions(info.absoluteFilePath(), mode & kFolderMode);
}
} // namespace

bool PrivateFiles::makeFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The folders missing on the way, outermost first: each is made private
    // as it is made, so nothing lies open even for a moment.
    QStringList missing;
    for (QString at = target; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString& dir : std::as_const(missing)) {
        if (!QDir().mkdir(dir, kFolderMode) && !QFileInfo(dir).isDir())
            return false;
    }
    const QFileInfo info(target);
    if (!info.isDir())
        return false;
    // Shared folders are never ours to close, whoever runs the program.
    for (const QString& shared : { QDir::rootPath(), QDir::homePath(), QDir::tempPath() }) {
        if (target == QDir::cleanPath(shared))
            return true;
    }
    closeToOthers(info);
    return true;
}

void PrivateFiles::restrictFile(const QString& file)
{
    const QFileInfo info(file);
    if (info.isFile() && !info.isSymLink())
        closeToOthers(info);
}

bool PrivateFiles::write(const QString& path, const QByteArray& bytes)
{
    if (!makeFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kFileMode);
    if (file.write(bytes) != bytes.size() || !commitWhole(file))
        return false;
    restrictFile(path);
    return true;
}

QString PrivateFiles::keepCopy(const QString& path, const QByteArray& bytes, const QDateTime& when)
{
    const QFileInfo info(path);
    if (!makeFolder(info.absolutePath()))
        return {};
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
        + QStringLiteral("-unreadable-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString name = stem + (n == 1 ? QString() : QLatin1Char('-') + QString::number(n)) + suffix;
        QFile file(name);
        // NewOnly: an earlier copy is never replaced, even by one of the same second.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode)) {
            if (QFileInfo::exists(name))
                continue;
            return {};
        }
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written) {
            QFile::remove(name);
            return {};
        }
        return name;
    }
    return {};
}
