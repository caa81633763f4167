/*
 * Checks three lifetime helpers: a guard that runs a callback when its scope ends, a flag that
 * raises and lowers an owner's busy state, and tickets that tell whether a reply is still wanted.
 * The flag is tested inside a coroutine sleeping on a manual clock, so the test decides when it
 * resumes, by advancing the clock or cancelling the token.
 */
#include "Await.h"
#include "ManualClock.h"
#include "TestMain.h"

#include "Shared/Clock.h"
#include "Shared/LatestReply.h"
#include "Shared/ScopeGuard.h"

#include <QObject>

#include <memory>
#include <stdexcept>

namespace {
// Records the setter calls in order. `changes` dies with the object, so a test that deletes the
// owner reads `log` instead, which points to a list that must outlive it.
class Busy : public QObject
{
public:
    void setBusy(bool on)
    {
        changes << on;
        if (log)
            *log << on;
    }
    QList<bool> changes;
    QList<bool>* log = nullptr;
};

enum class Exit { Return, Throw, Cancelled };

/// What happens between a call taking its ticket and its reply.
enum class Meanwhile { Nothing, NewerCall, Bump, OwnerGone };

// The owner may be deleted during the sleep, so the body must not touch it after the co_await.
QCoro::Task<> busyTask(Busy* owner, Exit exit, CancelToken token)
{
    // Needs a name: a temporary would be destroyed at the end of this statement, before the sleep.
    const BusyFlag busy(owner, &Busy::setBusy);
    co_await Clock::shared().sleep(std::chrono::milliseconds(1000), token);
    if (exit == Exit::Throw)
        throw std::runtime_error("failed");
}
} // namespace
// The macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Exit)
Q_DECLARE_METATYPE(Meanwhile)

class ScopeGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guardRunsOnceUnlessDismissed()
    {
        int runs = 0;
        {
            const ScopeGuard guard([&] { ++runs; });
        }
        QCOMPARE(runs, 1);
        {
            ScopeGuard guard([&] { ++runs; });
            guard.dismiss();
        }
        QCOMPARE(runs, 1);
        try {
            // Leaving by an exception also runs the callback, during unwinding.
            const ScopeGuard guard([&] { ++runs; });
            throw std::runtime_error("out");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(runs, 2);
    }

    void busyFlagLowersOnEveryExit_data()
    {
        QTest::addColumn<Exit>("exit");
        QTest::newRow("returns") << Exit::Return;
        QTest::newRow("throws") << Exit::Throw;
        QTest::newRow("cancelled") << Exit::Cancelled;
    }

    void busyFlagLowersOnEveryExit()
    {
        QFETCH(Exit, exit);
        ScopedManualClock manual;
        Busy owner;
        CancelSource cancel;
        auto task = busyTask(&owner, exit, cancel.token());
        // The coroutine has already run up to its sleep, so the flag is up before the clock moves.
        QCOMPARE(owner.changes, QList<bool> { true });
        if (exit == Exit::Cancelled)
            cancel.cancel();
        else
            manual.clock.advance(1000);
        bool threw = false;
        try {
            awaitTask(std::move(task));
        } catch (const std::runtime_error&) {
            threw = true;
        }
        // Cancelling must end the task without an error; only the Throw row expects one.
        QCOMPARE(threw, exit == Exit::Throw);
        QCOMPARE(owner.changes, (QList<bool> { true, false }));
    }

    void busyFlagLeavesAGoneOwnerAlone()
    {
        ScopedManualClock manual;
        QList<bool> log;
        auto* owner = new Busy;
        owner->log = &log;
        CancelSource cancel;
        auto task = busyTask(owner, Exit::Return, cancel.token());
        delete owner; // the page closed while its request ran
        manual.clock.advance(1000);
        awaitTask(std::move(task));
        // A second entry would mean the setter had been called on the deleted owner.
        QCOMPARE(log, QList<bool> { true });
    }
    void latestReplyKeepsOnlyTheNewestTicket_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<bool>("applies");
        QTest::newRow("alone") << Meanwhile::Nothing << true;
        QTest::newRow("a newer call") << Meanwhile::NewerCall << false;
        QTest::newRow("bumped") << Meanwhile::Bump << false;
        QTest::newRow("owner gone") << Meanwhile::OwnerGone << false;
    }

    void latestReplyKeepsOnlyTheNewestTicket()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(bool, applies);
        // Held by pointer so that the OwnerGone row can destroy it while `first` is still in use.
        auto guard = std::make_unique<LatestReply>();
        const LatestReply::Ticket first = guard->take();
        LatestReply::Ticket newer;
        switch (meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::NewerCall:
            newer = guard->take();
            QVERIFY(newer.current());
            break;
        case Meanwhile::Bump:
            guard->bump();
            break;
        case Meanwhile::OwnerGone:
            guard.reset();
            break;
        }
        // After OwnerGone the ticket must still answer, and answer no, though its issuer is
        // destroyed.
        QCOMPARE(first.current(), applies);
        // A ticket that nobody issued is not current either.
        QVERIFY(!LatestReply::Ticket().current());
        if (guard) // the next call after any of these is current again
            QVERIFY(guard->take().current());
    }
};

SORVEX_TEST_MAIN(ScopeGuardTest)
#include "tst_scopeguard.moc"
