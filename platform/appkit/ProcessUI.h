// ProcessUI: the stand-in toolkit's user for a whole process, as a host program sets it up
// before it loads the plug-in. The environment names a script file of steps
// (RYX_UI_SCRIPT) that every modal run of the process performs; with RYX_UI_REPORT set, a
// modal run that ends without a step ending it (no script: cancelled as soon as it is shown)
// and a failed script are reported on standard error. With RYX_UI_FAILURES_FD naming an open
// file descriptor, every failure of the script (a step that failed, a script that ran out
// while a window ran modally or could not be read) also writes a line to it, so that the host
// program can tell its user how the run went.
//
// Script lines, one step each ('#' starts a comment; a target is "a title" or a tag number):
//   click "OK"            check "Enable Debug Mode"      uncheck 205
//   type 206 "text"       type "text"                    press return|escape|tab|shift-tab
#pragma once

#include <string>

#include "appkit/UIScript.h"

namespace appkit {

// Queues the steps of `text` on `script`; the empty text, or "line N: reason" for the first
// line that is not a step (nothing is queued then).
std::string parseUIScript(const std::string& text, UIScript* script);

// Installs the script named by RYX_UI_SCRIPT on the application, once per process; called
// when the application is made. A script that cannot be read is reported and none installed.
void installProcessUIScript(Application& application);
// Whether modal runs are reported (RYX_UI_REPORT).
bool reportsModalRuns();
// Writes `text` as one line to the descriptor RYX_UI_FAILURES_FD names, when it names one.
void noteUIScriptFailure(const std::string& text);

// Pictures of the process's windows: with RYX_UI_SNAPSHOTS naming a folder, every modal window
// is drawn into it when it is shown ("NN <title>.png") and when its run ends ("NN <title>
// end.png"), NN counting the windows of the process. The title keeps its letters, in UTF-8;
// path separators and control characters become blanks. Drawing needs a snapshotter, which the
// renderer (appkit/render) registers when it is linked in; answers an error text or empty.
using WindowSnapshotter = std::string (*)(const Window& window, const std::string& path);
void setWindowSnapshotter(WindowSnapshotter snapshotter);
// Draws `window` when pictures are asked for; `end` tells the end of its modal run.
void snapshotModalWindow(const Window& window, bool end);

}  // namespace appkit
