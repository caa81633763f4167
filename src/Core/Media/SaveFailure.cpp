#include "Core/Media/SaveFailure.h"

#include <QFileInfo>

#include <cerrno>

namespace SaveFailure {

const QString noPermissionText = QStringLiteral("没有权限写入所选文件夹，请换一个文件夹");
const QString missingFolderText = QStringLiteral("所选文件夹不存在，请换一个文件夹");
const QString diskFullText = QStringLiteral("磁盘空间不足，请清理后重试");
const QString nameNotAllowedText = QStringLiteral("文件名不可用，请换一个名称");
const QString generalText = QStringLiteral("保存失败");

Kind kindOf(const QString& path, int error, QFileDevice::FileError deviceError)
{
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
    case Kind::Other:
        break;
    }
    return systemText.isEmpty() ? generalText : generalText + QStringLiteral("：") + systemText;
}

} // namespace SaveFailure
