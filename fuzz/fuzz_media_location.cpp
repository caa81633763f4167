// Where a picture or video named by the service lives. The first byte picks
// whether local fixtures may be taken, the rest is the location. A finding is
// a crash, or an address the rules refuse: anything but http(s) from the
// service, a local file for a reply, or a path on the service that leaves it
// (another host, its own query or fragment, a ".." segment, or a string that
// reads back as something else).

#include "Shared/MediaLocation.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {

bool hasClimb(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = path.split(separators);
    return segments.contains(QStringLiteral(".."));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto sources = data[0] % 2 ? MediaLocation::Sources::WithLocalFixtures : MediaLocation::Sources::ServiceOnly;
    const QString location = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const QUrl base(QStringLiteral("https://media.sorvex.example:8443/api/"));

    const MediaLocation resolved = MediaLocation::resolve(location, base, sources);
    const QUrl url = resolved.url();
    switch (resolved.kind()) {
    case MediaLocation::Kind::None:
    case MediaLocation::Kind::Demo:
        if (!url.isEmpty())
            __builtin_trap();
        break;
    case MediaLocation::Kind::LocalFile:
        if (sources != MediaLocation::Sources::WithLocalFixtures || !url.isLocalFile())
            __builtin_trap();
        break;
    case MediaLocation::Kind::Web: {
        if (!url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            __builtin_trap();
        // What the program loads is the address as text: read back, it names the same place.
        const QUrl reread(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        if (!reread.isValid() || reread.host() != url.host() || reread.scheme() != url.scheme()
            || reread.port() != url.port())
            __builtin_trap();
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
        if (!scheme.match(location).hasMatch()) {
            // A path on the service stays on it, below its path.
            const QString path = reread.path(QUrl::FullyDecoded);
            if (reread.host() != base.host() || reread.port() != base.port() || reread.scheme() != base.scheme()
                || reread.hasQuery() || reread.hasFragment() || !path.startsWith(base.path()) || hasClimb(path))
                __builtin_trap();
        }
        break;
    }
    }
    return 0;
}
