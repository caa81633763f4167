#include "Core/Media/SaveFailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace SaveFailure {

const QString noPermissionText = QStringLiteral("没有权限写入所选文件夹，请换一个文件夹");
const QString missingFolderText = QStringLiteral("所选文件夹不存在，请换一个文件夹");
const QString diskFullText = QStringLiteral("磁盘空间不足，请清理后重试");
const QString nameNotAllowedText = QStringLiteral("文件名不可用，请换一个名称");
const QString readOnlyFileText = QStringLiteral("所选文件是只读的，无法替换，请换一个名称");
const QString folderAtNameText = QStringLiteral("所选名称是一个文件夹，请换一个名称");
// Either may set the limit (a FAT32 disk takes no file of 4 GiB, `ulimit -f`
// limits the program): the words blame neither.
const QString fileTooLargeText = QStringLiteral("文件大小超出了所选磁盘或系统对单个文件的限制，无法保存");
const QString generalText = QStringLiteral("保存失败");

Kind kindOf(const QString& path, int error, QFileDevice::FileError deviceError)
{
    // QSaveFile refuses a folder or a file it may not replace at its open,
    // without a system call that fails: `error` is then whatever its checks
    // left, so what stands at the name is asked here, afresh.
    const QFileInfo target(path);
    if (target.isDir())
        return Kind::FolderAtName;
    if (target.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        const int refused = errno;
        if (refused == EACCES || refused == EPERM)
            return Kind::ReadOnlyFile;
        if (refused == EROFS)
            return Kind::NoPermission;
    }
    if (error == EFBIG)
        return Kind::FileTooLarge;
    if (error == ENOSPC || error == EDQUOT || deviceError == QFileDevice::ResourceError)
        return Kind::DiskFull;
    if (error == ENAMETOOLONG || error == EILSEQ || error == EINVAL)
        return Kind::NameNotAllowed;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const bool folderThere = folder.isDir();
    // The text of an error says little about the folder: a system folder
    // that takes no files answers "no such file" even though it exists.
    if (error == ENOENT || error == ENOTDIR)
        return folderThere ? Kind::NoPermission : Kind::MissingFolder;
    if (error == EACCES || error == EPERM || error == EROFS)
        return Kind::NoPermission;
    if (!folderThere && !folder.exists())
        return Kind::MissingFolder;
    return Kind::Other;
}

QString text(Kind kind, const QString& systemText)
{
    switch (kind) {
    case Kind::NoPermission:
        return noPermissionText;
    case Kind::MissingFolder:
        return missingFolderText;
    case Kind::DiskFull:
        return diskFullText;
    case Kind::NameNotAllowed:
        return nameNotAllowedText;
    case Kind::ReadOnlyFile:
        return readOnlyFileText;
    case Kind::FolderAtName:
        return folderAtNameText;
    case Kind::FileTooLarge:
        return fileTooLargeText;
    case Kind::Other:
        break;
    }
    return systemText.isEmpty() ? generalText : generalText + QStringLiteral("：") + systemText;
}

QString ownFileText(Kind kind, const QString& systemText)
{
    return text(kind == Kind::DiskFull || kind == Kind::FileTooLarge ? kind : Kind::Other, systemText);
}

} // namespace SaveFailure
