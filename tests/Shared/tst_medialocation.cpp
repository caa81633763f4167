/*
 * Checks how a location text is turned into something to load: a web address, a local file, a demo
 * marker or nothing. Each table row gives a location, a base address and whether local fixtures
 * are allowed, and the test compares the kind and encoded URL that MediaLocation::resolve returns.
 * A separate test covers urlOf, which takes its base from the shared APIClient, so that client has
 * to be set first.
 */
#include "TestMain.h"

#include "Shared/APIClient.h"
#include "Shared/MediaLocation.h"

using Kind = MediaLocation::Kind;

// The one rule by which media locations from the service (and our own
// fixtures) become addresses to load.
class MediaLocationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resolve_data()
    {
        // A QVariant is used so that an absent location and an empty one stay distinct until
        // resolve() turns them into an optional.
        QTest::addColumn<QVariant>("location"); // invalid: absent
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("localFixtures");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("url"); // fully encoded; empty: none

        const QString base = QStringLiteral("https://svc.example");
        // Rows state only what differs from the usual case: a web result, service sources only and
        // the common base. A null withBase means the common base, so a row that wants no base must
        // pass QString(""), which is empty but not null.
        const auto row = [&](const char* name, const QVariant& location, const QString& url, Kind kind = Kind::Web,
                             bool localFixtures = false, const QString& withBase = {}) {
            QTest::newRow(name) << location << (withBase.isNull() ? base : withBase) << localFixtures << int(kind)
                                << url;
        };

        // Nothing to load.
        row("absent", QVariant(), {}, Kind::None);
        row("empty", QVariant(QString()), {}, Kind::None);
        row("the root alone", QVariant("/"), {}, Kind::None);

        // Web addresses stay as they are.
        row("https unchanged", QVariant("https://cdn.example/x.png?sig=1"), "https://cdn.example/x.png?sig=1");
        row("http unchanged", QVariant("http://cdn.example/a.png"), "http://cdn.example/a.png");
        // The only web row whose text changes: the scheme comes out in lower case, the rest is
        // kept.
        row("scheme in capitals", QVariant("HTTPS://cdn.example/x.png"), "https://cdn.example/x.png");
        row("http that does not parse", QVariant("http://[bad"), {}, Kind::None);
        // With a single slash this parses as a scheme and a path but no host, so a valid URL alone
        // is not enough to count as a web address.
        row("http without a host", QVariant("http:/etc/passwd"), {}, Kind::None);
        row("https with an empty host", QVariant("https:///x.png"), {}, Kind::None);
        // Starting with "http" does not make a web address; the scheme has to match in full.
        row("another scheme after http", QVariant("httpx://host/a"), {}, Kind::None);

        // Paths join the service's address.
        row("leading slash dropped once", QVariant("/files/a.png"), "https://svc.example/files/a.png");
        row("no slash", QVariant("files/a.png"), "https://svc.example/files/a.png");
        // The path is appended below /app. Standard relative resolution of /files/a.png would
        // start again at the root and lose /app.
        row("base with a path", QVariant("/files/a.png"), "https://svc.example/app/files/a.png", Kind::Web, false,
            "https://svc.example/app");
        row("base with a path and a slash", QVariant("files/a.png"), "https://svc.example/app/files/a.png", Kind::Web,
            false, "https://svc.example/app/");
        // Left bare, the question mark would start a query and cut the path short at "/files/a";
        // %3F keeps it part of the file name.
        row("query marks stay in the path", QVariant("/files/a?.png"), "https://svc.example/files/a%3F.png");
        row("a fragment mark too", QVariant("/files/a#b.png"), "https://svc.example/files/a%23b.png");
        row("a space is encoded", QVariant("/files/a b.png"), "https://svc.example/files/a%20b.png");
        row("escapes kept", QVariant("/files/%E5%9B%BE.png"), "https://svc.example/files/%E5%9B%BE.png");
        // One slash is dropped and one remains, hence the double slash in the result. The host
        // stays that of the base instead of becoming cdn.example.
        row("a protocol-relative text stays on the service", QVariant("//cdn.example/x.png"),
            "https://svc.example//cdn.example/x.png");
        row("a resource path stays on the service", QVariant(":/Sorvex/x.png"), "https://svc.example/:/Sorvex/x.png");
        row("path without a base", QVariant("/files/a.png"), {}, Kind::None, false, QString(""));
        row("path with a file base", QVariant("/files/a.png"), {}, Kind::None, false, "file:///tmp");

        // Paths that climb out of the service's folder.
        row("parent segment", QVariant("../secret.png"), {}, Kind::None);
        row("parent segment inside", QVariant("/media/../../etc/passwd"), {}, Kind::None);
        // %2e%2E is ".." once decoded, so the segments must be compared in decoded form and with
        // either case of the hex digits.
        row("encoded parent segment", QVariant("/media/%2e%2E/x.png"), {}, Kind::None);
        // The backslash counts as a separator here, so the middle segment is "..".
        row("backslash parent segment", QVariant("media\\..\\x.png"), {}, Kind::None);
        // Only a segment that is exactly ".." is refused, not a name that contains two dots.
        row("two dots in a name are fine", QVariant("/media/a..b.png"), "https://svc.example/media/a..b.png");

        // A reply never names a local file, a resource or inline data.
        row("file URL from the service", QVariant("file:///etc/passwd"), {}, Kind::None);
        // The same kind of URL is refused in the row above; only the fixtures flag makes the
        // difference.
        row("file URL, fixture", QVariant("file:///tmp/p.png"), "file:///tmp/p.png", Kind::LocalFile, true);
        row("file URL, fixture, not a file", QVariant("file://[bad"), {}, Kind::None, true);
        // The flag opens up file URLs only: a resource URL is refused even with it set.
        row("resource URL", QVariant("qrc:/Sorvex/App/Main.qml"), {}, Kind::None, true);
        row("inline data", QVariant("data:image/png;base64,iVBORw0KGgo="), {}, Kind::None);
        row("script", QVariant("javascript:alert(1)"), {}, Kind::None);
        row("ftp", QVariant("ftp://files.example/a.png"), {}, Kind::None);
        row("image provider", QVariant("image://thumb/a"), {}, Kind::None);
        // The drive letter and colon read as a scheme, so this is not joined to the base as a
        // path.
        row("windows drive", QVariant("C:/Users/a.png"), {}, Kind::None);

        // The demo simulation's marker: a placeholder, never an address.
        row("demo episode", QVariant("demo://episode/p1"), {}, Kind::Demo);
        row("demo without slashes", QVariant("demo:episode"), {}, Kind::None);
    }
    void resolve()
    {
        QFETCH(QVariant, location);
        QFETCH(QString, base);
        QFETCH(bool, localFixtures);
        QFETCH(int, kind);
        QFETCH(QString, url);
        const std::optional<QString> text = location.isValid() ? std::optional(location.toString()) : std::nullopt;
        const MediaLocation resolved = MediaLocation::resolve(text, QUrl(base),
            localFixtures ? MediaLocation::Sources::WithLocalFixtures : MediaLocation::Sources::ServiceOnly);
        QCOMPARE(int(resolved.kind()), kind);
        // An invalid URL is compared as empty text. FullyEncoded keeps escapes such as %20
        // visible, which the default form would show as a plain space.
        QCOMPARE(resolved.url().isValid() ? resolved.url().toString(QUrl::FullyEncoded) : QString(), url);
        // Having a URL and being loadable must agree for every kind, so no separate column is
        // needed.
        QCOMPARE(resolved.isLoadable(), !url.isEmpty());
        QCOMPARE(resolved.isDemo(), kind == int(Kind::Demo));
    }

    // Without a base of its own, the shared client's address is used.
    void sharedClientAddress()
    {
        APIClient client(QUrl(QStringLiteral("http://127.0.0.1:8080")));
        APIClient::setShared(&client);
        // With and without the leading slash the result is the same, as in the table above, but
        // here no base is passed.
        QCOMPARE(MediaLocation::urlOf(QStringLiteral("/media/a.png")), QUrl("http://127.0.0.1:8080/media/a.png"));
        QCOMPARE(MediaLocation::urlOf(QStringLiteral("media/a.png")), QUrl("http://127.0.0.1:8080/media/a.png"));
        // The client is a local object and the shared pointer does not own it, so the pointer is
        // cleared before the client goes out of scope.
        APIClient::setShared(nullptr);
    }
};

SORVEX_TEST_MAIN(MediaLocationTest)
#include "tst_medialocation.moc"
