// RunLoop: the calling thread's event loop, turned by a thread that has to wait without
// leaving its own events unhandled (the host's thread while it starts the worker).
//
// On macOS this is Core Foundation's run loop. Here each thread's loop is whatever handler was
// installed on that thread with setRunLoopTurnHandler: the stand-in host installs the one
// that handles its pending events, a test one that counts the turns. A thread without a
// handler has no sources, and a turn finds nothing to do.
#pragma once

#include <cstdint>
#include <functional>

using Boolean = unsigned char;
using CFTimeInterval = double;  // seconds
using CFRunLoopRunResult = std::int32_t;

enum : CFRunLoopRunResult {
  kCFRunLoopRunFinished = 1,  // the loop has no sources
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4,
};

// A run-loop mode; the plug-in only ever runs the default one.
struct RunLoopModeName;
using CFRunLoopMode = const RunLoopModeName*;
extern const CFRunLoopMode kCFRunLoopDefaultMode;

// Runs the calling thread's loop in `mode` for at most `seconds` (0: handle what is pending,
// without blocking); with `returnAfterSourceHandled` it returns after the first event.
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled);

// What one run of the calling thread's loop does; it returns the run's result.
using RunLoopTurnHandler =
    std::function<CFRunLoopRunResult(CFRunLoopMode mode, CFTimeInterval seconds,
                                     Boolean returnAfterSourceHandled)>;
// Installs the calling thread's loop (an empty handler: none). Returns the one it replaces.
RunLoopTurnHandler setRunLoopTurnHandler(RunLoopTurnHandler handler);
