#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

/// The program's own files (settings, conversations, cookies, voice clips,
/// the cache) are readable by the user only: files of mode 0600 in folders of
/// mode 0700. Files the user saves to a folder of their choice keep the
/// usual modes and do not come through here.
namespace PrivateFiles {

/// Makes `folder` where it is missing, each folder it makes of mode 0700, and
/// takes group and others' access from an existing one (0755 becomes 0700).
/// False when it does not exist after.
bool makeFolder(const QString& folder);

/// Takes group and others' access from an existing file (0644 becomes 0600).
void restrictFile(const QString& file);

/// Replaces `path` with `bytes` atomically (a crash leaves the old file or
/// the new one), mode 0600 in a private folder. False when nothing was
/// written: the folder or the file cannot be made or written.
bool write(const QString& path, const QByteArray& bytes);

/// Keeps `bytes` in a file of its own beside `path`, named after it and
/// `when` ("name-unreadable-20260102-030405.json"), never replacing a file
/// that exists. Answers the copy's path, or empty when it could not be written.
QString keepCopy(const QString& path, const QByteArray& bytes, const QDateTime& when);

} // namespace PrivateFiles
