#pragma once

#include <chrono>

// A held key repeats. A connection that asked the server for it gets only the repeated presses
// and one release, when the key really goes up. A server that refuses sends a release before
// each repeated press, both with the same key and time, where a user's release and next press
// of a key are milliseconds apart at least: only such a release before such a press is a
// repeat's.
struct KeyEvent {
    bool press;
    unsigned keycode;
    unsigned long time; // the server's, in milliseconds
};

inline bool IsRepeatsRelease(const KeyEvent& release, const KeyEvent& next)
{
    return !release.press && next.press && next.keycode == release.keycode &&
           next.time == release.time;
}

// The server sends the two at once, yet the press can come in a later read from the
// connection (tens of microseconds later on a local one): it is waited for this long at most.
inline constexpr std::chrono::milliseconds kRepeatsPressWithin{20};
