#pragma once

#include "Shared/APIError.h"

/// The service refused for want of credits: status 402, or a message that
/// names missing credits or balance. Such a refusal opens the credits alert
/// instead of showing as an error. A 402 reply that cannot be read is no
/// refusal of the service: it shows as the unreadable reply it is.
[[nodiscard]] inline bool isCreditShortage(const APIError& error)
{
    return error.serviceAnswered(402) || error.message.contains(QStringLiteral("积分不足"))
        || error.message.contains(QStringLiteral("余额不足"));
}
