#include "App/ShaderCache.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace ShaderCache {

namespace {

// The variables by which the user chooses the cache's place or turns it
// off, in Mesa's names of now and of before.
constexpr const char* userChoices[]
    = { "MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE" };

} // namespace

QString folder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = qEnvironmentVariable("HOME") + QStringLiteral("/.cache");
    return cache + QStringLiteral("/mesa_shader_cache");
}

bool fits(const QString& folder, qint64 bytesFree)
{
    struct stat index {
    };
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/index"));
    // Every byte of it has its block: writing through the mapping needs no room.
    if (::stat(path.constData(), &index) == 0 && S_ISREG(index.st_mode) && index.st_size > 0
        && qint64(index.st_blocks) * 512 >= qint64(index.st_size))
        return true;
    // Where the room cannot be told, Mesa is left to its own ways.
    return bytesFree < 0 || bytesFree >= kRoomNeeded;
}

qint64 bytesFree(const QString& path)
{
    QString existing = path;
    while (!QFileInfo::exists(existing)) {
        const QString above = QFileInfo(existing).absolutePath();
        if (above == existing)
            return -1;
        existing = above;
    }
    struct statvfs disk {
    };
    if (::statvfs(QFile::encodeName(existing).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

void turnOffWhereItCannotFit(const std::function<qint64(const QString&)>& freeRoom)
{
    for (const char* choice : userChoices) {
        if (qEnvironmentVariableIsSet(choice))
            return;
    }
    const QString cache = folder();
    if (!fits(cache, freeRoom(cache)))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

} // namespace ShaderCache
