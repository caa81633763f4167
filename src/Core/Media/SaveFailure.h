#pragma once

#include <QFileDevice>
#include <QString>

/// Why a file the user chose could not be written, in the user's words: one
/// text for every save (pictures, videos, documents, text).
namespace SaveFailure {

enum class Kind {
    NoPermission, ///< the folder takes no new files from this user
    MissingFolder, ///< the folder is not there (or a file stands in its place)
    DiskFull, ///< no space left on the disk, or the user's quota spent
    NameNotAllowed, ///< the file system refuses the name (too long, a character it does not take)
    ReadOnlyFile, ///< the file at the name is read-only: it may not be replaced
    FolderAtName, ///< a folder stands at the name
    FileTooLarge, ///< larger than the disk takes in one file (FAT32: 4 GiB), or than this process may write
    Other, ///< anything else: the system's own text follows the general one
};

extern const QString noPermissionText;
extern const QString missingFolderText;
extern const QString diskFullText;
extern const QString nameNotAllowedText;
extern const QString readOnlyFileText;
extern const QString folderAtNameText;
extern const QString fileTooLargeText;
extern const QString generalText;

/// The kind of a failed write to `path`, from what stands at `path` now, the
/// `errno` of the failing call and the file device's own error, checked
/// against the folder as it is now: a folder that exists is never reported
/// as missing.
[[nodiscard]] Kind kindOf(const QString& path, int error, QFileDevice::FileError deviceError = QFileDevice::NoError);
/// The sentence the user reads for it; `systemText` is added to the general one only.
[[nodiscard]] QString text(Kind kind, const QString& systemText);
/// The sentence for a failed write in one of the program's own folders (its
/// cache): the user chose no place there, so only what they can act on is
/// named, a full disk or a file-size limit; anything else is told in the
/// general words with `systemText`.
[[nodiscard]] QString ownFileText(Kind kind, const QString& systemText);

} // namespace SaveFailure
