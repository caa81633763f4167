#include "Core/State/LocalConversationFile.h"

#include "Core/Platform/Preferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString LocalConversationFile::path()
{
    return QDir(Preferences::shared().dataFolder()).filePath(fileName);
}

QString LocalConversationFile::unsentPath(const QString& owner)
{
    // The account's id may hold any character: the file is named by its hash.
    const QByteArray hash = QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(Preferences::shared().dataFolder())
        .filePath(QStringLiteral("copilot-unsent-") + QString::fromLatin1(hash) + QStringLiteral(".json"));
}

QByteArray LocalConversationFile::read(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

LocalConversationFile::Stored LocalConversationFile::load()
{
    // A folder in the file's place, or a file that does not open, hides
    // nothing: until the file has been written the old preference still holds
    // the conversations.
    // An empty file (or value) holds nothing to read or keep: the list
    // is written as "[]" when it has no records.
    if (QByteArray bytes = read(path()); !bytes.trimmed().isEmpty())
        return { std::move(bytes), true, false };
    const QVariant value = Preferences::shared().value(settingsKey);
    QByteArray bytes;
    // QSettings reads a byte value whose closing bracket is gone as text that
    // still carries its marker.
    static const QLatin1String marker("@ByteArray(");
    if (value.typeId() == QMetaType::QByteArray)
        bytes = value.toByteArray();
    else if (value.typeId() == QMetaType::QString && value.toString().startsWith(marker))
        bytes = value.toString().mid(marker.size()).toUtf8();
    if (bytes.trimmed().isEmpty())
        return {};
    return { std::move(bytes), true, true };
}
