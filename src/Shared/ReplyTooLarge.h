#pragma once

#include "Shared/APIError.h"

#include <utility>

/// The unrecognised-data error of a reply refused for its size alone
/// (`APIClient::maxReplyBytes`), caught as any `APIError`. An owner that
/// knows what the reply held can catch this one to say so.
class ReplyTooLargeError : public APIError
{
public:
    explicit ReplyTooLargeError(APIError error)
        : APIError(std::move(error))
    {
    }
};
