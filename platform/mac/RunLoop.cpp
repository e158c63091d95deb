// The folder is on the include path of its users, not of itself.
#include "RunLoop.h"

#include <utility>

struct RunLoopModeName {
  const char* name;
};

namespace {

const RunLoopModeName defaultModeName{"kCFRunLoopDefaultMode"};

// Run loops belong to their thread.
thread_local RunLoopTurnHandler turnHandler;

}  // namespace

const CFRunLoopMode kCFRunLoopDefaultMode = &defaultModeName;

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled) {
  if (!turnHandler) return kCFRunLoopRunFinished;
  return turnHandler(mode, seconds, returnAfterSourceHandled);
}

RunLoopTurnHandler setRunLoopTurnHandler(RunLoopTurnHandler handler) {
  return std::exchange(turnHandler, std::move(handler));
}
