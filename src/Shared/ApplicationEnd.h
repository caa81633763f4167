#pragma once

/// Whether an application object exists and is not going away: only then does
/// an event loop (and a timer, a queued call) still run.
[[nodiscard]] bool applicationRunning();

/// Calls `routine` when the current application object is destroyed, first
/// thing, while everything else still exists; by then applicationRunning() is
/// false. A routine asked for again is called once. Without a running
/// application (none yet, or one going away), nothing happens.
void atApplicationEnd(void (*routine)());
