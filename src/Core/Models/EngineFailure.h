#pragma once

#include <QString>

#include <optional>

/// Whether a failed job's text most likely points at the generation engine
/// upstream (down, busy, throttled, timing out) rather than at the request.
/// A failure without any text counts as an engine failure.
[[nodiscard]] bool nrIsLikelyEngineFailure(const std::optional<QString>& message);
