#pragma once

#include "Await.h"
#include "FakeService.h"

#include <QJsonObject>
#include <QTest>

#include <functional>
#include <optional>
#include <utility>

Q_DECLARE_METATYPE(FakeReply)

/// The late-reply rows of a loader: with `overlapping`, a first load is
/// answered by `older`, held back until a second load, answered by `newer`,
/// has finished; without, one load is answered by `older`. `load()` starts a
/// load and returns its task. Afterwards the caller checks that only the
/// newest outcome shows and that no flag stays up.
template<typename Load>
void loadOverlapping(FakeService& service, const QByteArray& method, const QString& path, const FakeReply& older,
    const FakeReply& newer, bool overlapping, Load load)
{
    std::optional<QCoro::Task<>> stale;
    if (overlapping) {
        service.routeSequence(method, path, { older.heldBack(), newer });
        stale.emplace(load());
        QVERIFY(service.waitForHeld(method, path));
    } else {
        service.route(method, path, older);
    }
    awaitTask(load());
    if (stale) {
        QVERIFY(service.release(method, path));
        awaitTask(std::move(*stale));
    }
}

/// The three rows of a list loader's late-reply table, for `loadOverlapping`:
/// a stale success (`oldList`, answering after a newer load failed), a stale
/// failure (answering after a newer load brought `newList` of `newCount`
/// entries) and a lone failure. Columns: older, newer, overlapping, then the
/// entries shown and the error text shown.
inline void addLateReplyRows(const FakeReply& oldList, const FakeReply& newList, int newCount)
{
    QTest::addColumn<FakeReply>("older"); // answers last
    QTest::addColumn<FakeReply>("newer");
    QTest::addColumn<bool>("overlapping"); // false: the older load is the only one
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("error");
    QTest::newRow("stale success") << oldList << FakeReply::fail(500, "新的失败") << true << 0 << "新的失败";
    QTest::newRow("stale failure") << FakeReply::fail(500, "旧的失败") << newList << true << newCount << QString();
    QTest::newRow("failure lowers every flag")
        << FakeReply::fail(500, "新的失败") << FakeReply() << false << 0 << "新的失败";
}

/// The late-reply cases of one loader.
enum class LateCase {
    StaleSuccess, // an older load succeeds after a newer one failed
    StaleFailure, // an older load fails after a newer one succeeded
    Failure, // the only load fails
};
Q_DECLARE_METATYPE(LateCase)

/// One loader under test, seen through what its page shows.
struct LoaderSubject {
    QString path;
    /// The reply data of a load named `name` ("old" or "new").
    std::function<QJsonObject(const QString& name)> data;
    std::function<void()> load;
    /// The visible state: the name of what shows, or the error text.
    std::function<QString()> shown;
    /// Whether a busy flag (spinner) is up.
    std::function<bool()> busy;
    /// Waits until every reply the service sent has been taken in.
    std::function<void()> settle;
    /// What shows after the failure "新的失败"; its text unless told otherwise.
    QString failed = QStringLiteral("新的失败");
    /// A second load waits for the first one's reply before it asks (the
    /// list starts over from its first page).
    bool asksAfterOlder = false;
    /// Runs between the two loads (what lets a second load start at all).
    std::function<void()> between;
};

/// The three rows of every loader named in `loaders`: columns "loader" (T)
/// and "kase".
template<typename T> void addLateCaseRows(const QList<std::pair<const char*, T>>& loaders)
{
    QTest::addColumn<T>("loader");
    QTest::addColumn<LateCase>("kase");
    for (const auto& [name, loader] : loaders) {
        QTest::addRow("%s: stale success", name) << loader << LateCase::StaleSuccess;
        QTest::addRow("%s: stale failure", name) << loader << LateCase::StaleFailure;
        QTest::addRow("%s: failure lowers every flag", name) << loader << LateCase::Failure;
    }
}

/// Runs `kase` on `page`: only the newest load's outcome shows, whichever
/// answers last, and no busy flag stays up.
inline void checkOnlyTheNewestLoadShows(
    FakeService& service, const std::function<bool()>& sync, const LoaderSubject& page, LateCase kase)
{
    if (kase == LateCase::Failure) {
        service.route("GET", page.path, FakeReply::fail(500, "新的失败"));
        page.load();
        QTRY_COMPARE(service.count("GET", page.path), 1);
        QTRY_COMPARE(page.shown(), page.failed);
        page.settle();
        QVERIFY(!page.busy());
        QCOMPARE(page.shown(), page.failed);
        return;
    }

    const bool staleSucceeds = kase == LateCase::StaleSuccess;
    const FakeReply stale
        = (staleSucceeds ? FakeReply::ok(page.data("old")) : FakeReply::fail(500, "旧的失败")).heldBack();
    const FakeReply newer = staleSucceeds ? FakeReply::fail(500, "新的失败") : FakeReply::ok(page.data("new"));
    const QString expected = staleSucceeds ? page.failed : QStringLiteral("new");
    service.routeSequence("GET", page.path, { stale, newer });

    page.load();
    QVERIFY(service.waitForHeld("GET", page.path));
    if (page.between)
        page.between();
    page.load();
    if (page.asksAfterOlder)
        QVERIFY(service.release("GET", page.path));
    QTRY_COMPARE(service.count("GET", page.path), 2);
    QTRY_VERIFY(!page.busy());
    QVERIFY(sync()); // a page without a spinner has nothing else to wait for
    QCOMPARE(page.shown(), expected);

    if (!page.asksAfterOlder)
        service.release("GET", page.path); // a load aborted by the newer one has nothing to release
    page.settle();
    QCOMPARE(page.shown(), expected);
    QVERIFY(!page.busy());
}
