/*
 * Searches a failed job's message for fixed substrings and stops at the first hit; a missing or
 * empty message is settled before the search.
 */
#include "Core/Models/EngineFailure.h"

#include <iterator>

bool nrIsLikelyEngineFailure(const std::optional<QString>& message)
{
    if (!message || message->isEmpty())
        return true;
    // Literal, case-sensitive: only these spellings count.
    static const char16_t* const keywords[] = {
        u"引擎",
        u"engine",
        u"Engine",
        u"ENGINE",
        u"超时",
        u"timeout",
        u"Timeout",
        u"繁忙",
        u"不可用",
        u"上游",
        u"限流",
        u"provider",
        u"Provider",
        u"502",
        u"503",
        u"504",
    };
    for (const char16_t* keyword : keywords) {
        // A bare substring test with no word boundaries: "1502 px" matches through "502".
        if (message->contains(QStringView(keyword)))
            return true;
    }
    return false;
}
