#include "Core/State/LocalConversationFile.h"

#include "Core/Platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString LocalConversationFile::path()
{
    return QDir(Preferences::shared().dataFolder()).filePath(fileName);
}

LocalConversationFile::Stored LocalConversationFile::load()
{
    // A folder in the file's place, or a file that does not open, hides
    // nothing: until the file has been written the old preference still holds
    // the conversations.
    QFile file(path());
    if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly))
        return { file.readAll(), true, false };
    const QVariant value = Preferences::shared().value(settingsKey);
    if (value.typeId() == QMetaType::QByteArray)
        return { value.toByteArray(), true, true };
    // QSettings reads a byte value whose closing bracket is gone as text that
    // still carries its marker.
    static const QLatin1String marker("@ByteArray(");
    if (value.typeId() == QMetaType::QString && value.toString().startsWith(marker))
        return { value.toString().mid(marker.size()).toUtf8(), true, true };
    return {};
}
