// The window thread's waits: every wait sleeps and pumps, none blocks the queue.
#pragma once

#include <functional>

namespace Pump {
// A frame of the screen: while a loop pumps, the windows are repainted at most this often.
inline constexpr int FrameMs = 16;

// Processes the window thread's pending events once.
void once();
// Sleeps ms milliseconds, then pumps once.
void sleepThenPump(int ms);
// Sleeps 50 ms and pumps, repeatedly, until done() holds; the first sleep and pump come
// before the first test and there is no time limit.
void waitUntil(const std::function<bool()> &done);
} // namespace Pump
