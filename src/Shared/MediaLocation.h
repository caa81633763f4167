#pragma once

#include <QString>
#include <QUrl>

#include <optional>

/// Where a picture or video named by the service lives. The service gives
/// media either as absolute http(s) addresses or as paths relative to its own
/// address; every page resolves them here, so that one rule decides what the
/// program will load:
///
/// - absent or empty: nothing;
/// - "http://…" or "https://…" with a host: that address, unchanged;
/// - "demo://…": media that exists only in the demo simulation. It is never
///   loaded; callers draw their placeholder for it (`isDemo()`);
/// - "file:…": a local file, but only when the caller resolves its own
///   built-in fixtures (`Sources::WithLocalFixtures`); never for a reply;
/// - any other scheme ("data:", "qrc:", "ftp:", "javascript:", …): nothing;
/// - anything else is a path on the service: one leading "/" is dropped and
///   the rest is appended to the base URL's path, percent-encoded, so that a
///   "?" or "#" stays in the path. A path with a ".." segment is refused.
///
/// So a reply can only ever name web addresses: the program never reads a
/// local file, a resource of its own or inline data because the service said so.
class MediaLocation
{
public:
    enum class Kind {
        None, ///< nothing to load: absent, empty, unreadable or refused
        Web, ///< an http(s) address, as given or joined to the service
        Demo, ///< a "demo://" marker: show the placeholder, load nothing
        LocalFile, ///< a local file URL of a built-in fixture
    };

    /// Whether a "file:" URL may be taken. Only code that resolves its own
    /// fixtures (the stage harness, a demo poster given on the command line)
    /// opts in; locations that came from the service never do.
    enum class Sources { ServiceOnly, WithLocalFixtures };

    MediaLocation() = default;

    /// Resolves `location` against `base`, the service's address.
    [[nodiscard]] static MediaLocation resolve(
        const std::optional<QString>& location, const QUrl& base, Sources sources = Sources::ServiceOnly);
    /// Resolves `location` against the shared client's address.
    [[nodiscard]] static MediaLocation resolve(
        const std::optional<QString>& location, Sources sources = Sources::ServiceOnly);
    /// The address to load for `location` (see `url()`), against the shared client's address.
    [[nodiscard]] static QUrl urlOf(const std::optional<QString>& location, Sources sources = Sources::ServiceOnly);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The address to load: valid for `Web` and `LocalFile` only.
    [[nodiscard]] QUrl url() const { return m_url; }
    [[nodiscard]] bool isLoadable() const { return m_kind == Kind::Web || m_kind == Kind::LocalFile; }
    [[nodiscard]] bool isDemo() const { return m_kind == Kind::Demo; }

private:
    MediaLocation(Kind kind, QUrl url)
        : m_kind(kind)
        , m_url(std::move(url))
    {
    }

    Kind m_kind = Kind::None;
    QUrl m_url;
};
