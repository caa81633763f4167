#pragma once

#include "Shared/APIModels/Copilot.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

/// Writes the conversations kept on this machine off the main thread.
///
/// The writer keeps its own copy of each store's list, changed by what each
/// save hands in (a record replaced, one put in front, or the whole list), so
/// a save costs its caller the same however many records there are. Writes
/// run one at a time in the order they were handed in; one that a newer save
/// has already overtaken in the queue only applies its changes, so the
/// stored list always ends as the latest save. The file is replaced
/// atomically: a crash mid-write leaves the previous list or the new one.
namespace CopilotLocalWriter {

using Record = std::shared_ptr<const CopilotLocalSession>;
using Records = QList<Record>;

struct Change {
    enum class Kind { Reset, Replace, Prepend };
    Kind kind = Kind::Reset;
    qsizetype index = 0; // Replace
    Record record; // Replace, Prepend
    Records all; // Reset
};

struct Job {
    /// Whose list this is (see `newChannel`).
    quint64 channel = 0;
    QList<Change> changes;
    /// The file the list is written to.
    QString path;
    /// Called on the main thread once the job has written (true) or failed
    /// to write (false); not called for a job a newer save overtook.
    std::function<void(bool written)> done;
};

/// A channel of its own for one store's list; its first job starts with a reset.
[[nodiscard]] quint64 newChannel();
/// Forgets the writer's copy of a channel's list (after the jobs handed in).
void closeChannel(quint64 channel);
/// Hands `job` to the writer and returns at once.
void submit(Job job);
/// Waits until every write handed in so far is done and, on the main
/// thread, until their `done` calls have run.
void waitForDone();

/// The bytes a list is stored as.
[[nodiscard]] QByteArray encode(const Records& sessions);

} // namespace CopilotLocalWriter
