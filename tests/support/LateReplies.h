#pragma once

#include "Await.h"
#include "FakeService.h"

#include <QTest>

#include <optional>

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
