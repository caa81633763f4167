#include "Core/Media/ExportFolder.h"

#include "Core/Media/SaveFailure.h"
#include "Shared/ApplicationEnd.h"
#include "Shared/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>

#include <cerrno>
#include <utility>

namespace {

const QString folderPrefix = QStringLiteral("save-");
const QString lockSuffix = QStringLiteral(".lock");
constexpr int kNameAttempts = 100;
// Less room than this on a disk takes no lock file, nor a folder.
constexpr qint64 kRoomForALock = 4096;

/// The folders of this program's exports under way. An export the program
/// quits during never resumes to remove its own folder: they go at its end.
QStringList& foldersUnderWay()
{
    static QStringList folders;
    return folders;
}

void removeFoldersUnderWay()
{
    for (const QString& folder : std::exchange(foldersUnderWay(), {})) {
        QDir(folder).removeRecursively();
        QFile::remove(folder + lockSuffix);
    }
}

bool isLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

/// The lock at `path`, unless a running program holds it. A lock whose owner
/// has ended is taken at once. A live owner keeps its lock whatever its age:
/// the kernel lock under it is released only by the owner or its end. Only a
/// lock whose owner cannot be asked (written on another machine) counts as
/// left after a day.
std::unique_ptr<QLockFile> takeLock(const QString& path)
{
    if (isLink(path))
        return nullptr;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(24 * 60 * 60 * 1000);
    if (!lock->tryLock(0))
        return nullptr;
    // It names the program and its process: nobody else's to read.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return lock;
}

QString randomName()
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString name = folderPrefix;
    for (int i = 0; i < 8; ++i)
        name += letters.at(QRandomGenerator::global()->bounded(int(letters.size())));
    return name;
}

} // namespace

ExportFolder::ExportFolder()
{
    const QString root = ExportFolder::root();
    errno = 0;
    if (isLink(root) || !PrivateFiles::makeFolder(root)) {
        m_error = errno;
        return;
    }
    // The lock comes first: from the moment the folder exists, a sweep of
    // another copy of the program finds it held.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString path = root + QLatin1Char('/') + randomName();
        errno = 0;
        std::unique_ptr<QLockFile> lock = takeLock(path + lockSuffix);
        if (!lock) {
            m_error = errno;
            continue;
        }
        // mkdir makes a new folder or fails: never one that is there, nor a link.
        errno = 0;
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            m_error = errno;
            continue;
        }
        m_path = path;
        m_lock = std::move(lock);
        foldersUnderWay().append(m_path);
        atApplicationEnd(removeFoldersUnderWay);
        return;
    }
}

ExportFolder::~ExportFolder()
{
    if (!m_lock)
        return;
    foldersUnderWay().removeOne(m_path);
    QDir(m_path).removeRecursively();
    // The lock goes last: until the folder is gone, no sweep takes it.
    m_lock->unlock();
}

QString ExportFolder::failureText() const
{
    if (isValid())
        return {};
    if (m_error == EFBIG)
        return SaveFailure::fileTooLargeText;
    if (m_error == ENOSPC || m_error == EDQUOT)
        return SaveFailure::diskFullText;
    // A lock whose writing failed says no more than that: the disk it is
    // on tells whether it was full.
    QString existing = root();
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).absolutePath())
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo disk(existing);
    if (disk.isValid() && disk.bytesAvailable() < kRoomForALock)
        return SaveFailure::diskFullText;
    return {};
}

QString ExportFolder::filePath(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString ExportFolder::root()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/exports");
}

void ExportFolder::sweepLeftovers()
{
    const QString root = ExportFolder::root();
    // A link in place of the folder is not ours to follow.
    if (isLink(root) || !QFileInfo(root).isDir())
        return;
    const QDir folder(root);
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : folder.entryInfoList({ folderPrefix + QLatin1Char('*') }, all)) {
        const QString path = entry.absoluteFilePath();
        if (!entry.isDir() || entry.isSymLink())
            continue;
        // An export under way holds its lock: it and its folder stay.
        const std::unique_ptr<QLockFile> lock = takeLock(path + lockSuffix);
        if (!lock)
            continue;
        // Links inside are removed, never followed.
        QDir(path).removeRecursively();
    }
    // Locks left without their folder: only those no running export holds.
    for (const QFileInfo& entry : folder.entryInfoList({ folderPrefix + QLatin1Char('*') + lockSuffix }, all)) {
        if (!entry.isFile() || entry.isSymLink())
            continue;
        if (const std::unique_ptr<QLockFile> lock = takeLock(entry.absoluteFilePath()))
            lock->unlock();
    }
}
