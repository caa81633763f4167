// The conversations kept on this machine, read back from whatever the disk
// holds. Reading must never fail hard; what reads must be written and read
// again unchanged; and the same bytes cut off anywhere must give the records
// that were whole before the cut, in their order, and nothing else.

#include "Shared/APIModels/Copilot.h"

#include <cstddef>
#include <cstdint>

namespace {

// Message ids missing from the input are made up on every read, so records
// are compared without them.
bool sameRecord(const CopilotLocalSession& a, const CopilotLocalSession& b)
{
    if (a.id != b.id || a.title != b.title || a.archived != b.archived || a.updatedAt != b.updatedAt
        || a.messages.size() != b.messages.size())
        return false;
    for (qsizetype i = 0; i < a.messages.size(); ++i) {
        const CopilotMessage& x = a.messages.at(i);
        const CopilotMessage& y = b.messages.at(i);
        if (x.role != y.role || x.content != y.content || x.actions != y.actions || x.engineVia != y.engineVia
            || x.voice != y.voice || x.voiceTranscript != y.voiceTranscript)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CopilotLocalSessions::ReadResult read = CopilotLocalSessions::read(bytes);

    // What was read is saved and read again as it is.
    const CopilotLocalSessions::ReadResult again
        = CopilotLocalSessions::read(CopilotLocalSessions::write(read.sessions));
    if (!again.clean || again.sessions != read.sessions)
        __builtin_trap();

    // Cut off at a place the input picks: a prefix of what the whole gives.
    if (read.clean && size > 0) {
        std::uint64_t seed = 1469598103934665603ULL;
        for (std::size_t i = 0; i < size; ++i)
            seed = (seed ^ data[i]) * 1099511628211ULL;
        const QByteArray cut = bytes.left(qsizetype(seed % size));
        const CopilotLocalSessions::ReadResult part = CopilotLocalSessions::read(cut);
        if (part.sessions.size() > read.sessions.size())
            __builtin_trap();
        for (qsizetype i = 0; i < part.sessions.size(); ++i) {
            if (!sameRecord(part.sessions.at(i), read.sessions.at(i)))
                __builtin_trap();
        }
    }
    return 0;
}
