#include "Shared/MediaLocation.h"

#include "Shared/APIClient.h"

#include <QRegularExpression>

namespace {

// A scheme as URLs spell it: a letter, then letters, digits, "+", "-" or ".",
// then a colon. A relative path never has one (its first segment would need
// a "./" in front of a colon).
QString schemeOf(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// A ".." segment could climb out of the service's path (servers also read
// "\" and percent-encoded dots as separators and dots).
bool climbs(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = path.split(separators);
    for (const QString& segment : segments) {
        if (QUrl::fromPercentEncoding(segment.toUtf8()) == QLatin1String(".."))
            return true;
    }
    return false;
}

} // namespace

MediaLocation MediaLocation::resolve(const std::optional<QString>& location, const QUrl& base, Sources sources)
{
    if (!location || location->isEmpty())
        return {};
    const QString& text = *location;

    const QString scheme = schemeOf(text);
    if (scheme == QLatin1String("demo"))
        return text.startsWith(QLatin1String("demo://")) ? MediaLocation(Kind::Demo, QUrl()) : MediaLocation();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return {};
        return MediaLocation(Kind::Web, url);
    }
    if (scheme == QLatin1String("file")) {
        if (sources != Sources::WithLocalFixtures)
            return {};
        const QUrl url(text, QUrl::StrictMode);
        return url.isValid() && url.isLocalFile() ? MediaLocation(Kind::LocalFile, url) : MediaLocation();
    }
    if (!scheme.isEmpty())
        return {};

    // A path on the service.
    const QString path = text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
    if (path.isEmpty() || climbs(path) || !base.isValid() || base.host().isEmpty())
        return {};
    QString basePath = base.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath.append(QLatin1Char('/'));
    QUrl url = base;
    url.setQuery(QString());
    url.setFragment(QString());
    // Tolerant mode keeps escapes the service made and encodes the rest, so a
    // "?" or "#" in the path never becomes a query or a fragment.
    url.setPath(basePath + path, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    return MediaLocation(Kind::Web, url);
}

MediaLocation MediaLocation::resolve(const std::optional<QString>& location, Sources sources)
{
    return resolve(location, APIClient::shared().baseUrl(), sources);
}

QUrl MediaLocation::urlOf(const std::optional<QString>& location, Sources sources)
{
    return resolve(location, sources).url();
}
