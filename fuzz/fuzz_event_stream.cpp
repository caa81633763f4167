// The event-stream reader must give the same lines, and fail on the same
// overlong line, however the transfer cuts the body. The input is read whole,
// byte by byte and cut at a few positions derived from the input, with the
// program's line limit and with a small one (also derived from the input) so
// that overlong lines are reached too.

#include "EventStreamCuts.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Outcome = EventStreamOutcome;

Outcome read(QByteArrayView body, std::span<const qsizetype> cuts, qsizetype limit)
{
    return readEventStreamCut(body, cuts, limit);
}

void check(QByteArrayView body, qsizetype limit, std::uint64_t seed)
{
    const Outcome whole = read(body, {}, limit);
    // A reader that did not fail has handed out everything.
    if (!whole.tooLong && !whole.atEnd)
        __builtin_trap();

    std::vector<qsizetype> everyByte;
    for (qsizetype i = 1; i < body.size(); ++i)
        everyByte.push_back(i);
    if (!(read(body, everyByte, limit) == whole))
        __builtin_trap();

    for (int round = 0; round < 4; ++round) {
        std::vector<qsizetype> cuts;
        for (int k = 0; k <= round; ++k) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            cuts.push_back(qsizetype((seed >> 33) % std::uint64_t(body.size() + 1)));
        }
        std::sort(cuts.begin(), cuts.end());
        if (!(read(body, cuts, limit) == whole))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char*>(data), qsizetype(size));
    std::uint64_t seed = 1469598103934665603ULL;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 1099511628211ULL;
    check(body, EventStreamReader::defaultMaxLineBytes, seed);
    check(body, size > 0 ? 1 + data[0] % 64 : 1, seed);
    return 0;
}
