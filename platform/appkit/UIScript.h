// UIScript: a scripted user for the window-toolkit stand-in. A test (or `ryx-host --ui`) queues
// the steps a person would take; the application performs them while a window runs.
//
//   appkit::UIScript user;
//   user.type(7, u"Alice")            // the control tagged 7 gets the focus, then the text
//       .pressTab()
//       .check(u"Remember me")
//       .click(u"OK");                // ends the dialog's modal run
//   appkit::Application::shared().setUIScript(&user);
//   controller.dwShow();              // returns when the window stops its modal run
//   EXPECT_EQ(user.error(), "");      // empty: every step ran and the run ended
//
// Running. While a script is installed (Application::setUIScript), runModalForWindow performs
// its steps one after another until a step ends the modal run (stopModal or abortModal); a
// modal run that a step starts (a dialog opened by a click) takes the following steps, and
// the outer run continues after it with the rest. Each turn of runModalSession performs one
// step. performAll() runs the steps against a window that is shown without a modal run.
//
// Failing. A step fails when what it names is not there for a person to use (no visible
// control with that title or tag, no such menu entry, list entry or row), or when the toolkit
// raises an exception while performing it. A script that runs out while a window still runs
// modally fails as well, instead of hanging. A failure aborts the running modal run, is kept
// in error() ("step 3, click \"OK\": no visible control ...") and makes every later step and
// run fail at once. A disabled control takes no click, typing or choice, as it takes none
// from a person: a step meant for one changes nothing and fails ("... is disabled").
//
// Targets. A step names a control by its title (a button's or check box's title, a radio
// cell's title, a tab's label, a label's text; the first visible match from the top of the
// view tree) or by its tag (a number; a scroll view with that tag stands for its document
// view, a tab page item for its identifier). Steps act on the key window.
//
// Keys. A field gets the focus as a click would (Window::makeFirstResponder): a field that
// selects its text on focus is then overwritten by typing. Typed text goes through the field
// editor one character at a time, through the field's formatter, and a completing combo box
// completes after each character. Return, Escape, Tab and Shift-Tab become the field editor's
// commands, which the field's delegate sees first (Window::doCommandBySelector).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "appkit/Window.h"

namespace appkit {

// A control named by its title or by its tag.
struct UITarget {
  UITarget(const char16_t* title) : title(title) {}
  UITarget(String title) : title(std::move(title)) {}
  UITarget(int tag) : tag(tag), byTag(true) {}
  UITarget(long tag) : tag(tag), byTag(true) {}
  String title;
  long tag = 0;
  bool byTag = false;
  // "\"OK\"" or "#7", for error texts.
  std::string describe() const;
};

class UIScript {
 public:
  UIScript() = default;
  UIScript(const UIScript&) = delete;
  UIScript& operator=(const UIScript&) = delete;
  // Uninstalls itself when it is the installed script.
  ~UIScript();

  // ---- Steps (each queues one and answers the script, so that steps chain) ----

  // A click: a button (check boxes and radio buttons change their state first), a radio
  // cell, a tab, a label (mouse down and up), a field or text view (it gets the focus), a
  // pop-up or combo box (the focus, for a combo box).
  UIScript& click(const UITarget& target);
  // A click on a check box only when its state differs from `on`.
  UIScript& check(const UITarget& target, bool on = true);
  // Focuses the field or text view (unless it has the focus) and types `text` into it.
  UIScript& type(const UITarget& target, const String& text);
  // Types into whatever has the focus.
  UIScript& type(const String& text);
  UIScript& pressReturn();
  UIScript& pressEscape();
  UIScript& pressTab();
  UIScript& pressShiftTab();
  UIScript& pressDelete();
  // Any key with modifiers (kCommandKeyMask, kShiftKeyMask): key equivalents of buttons and
  // of the main menu.
  UIScript& pressKey(const String& key, unsigned long modifiers);
  // Chooses an entry of the open pop-up or contextual menu, or else of the main menu, by the
  // titles along its path: {u"Format", u"Size", u"Large"}. The open menu closes.
  UIScript& chooseMenuItem(const std::vector<String>& path);
  // Opens the contextual menu of a field or text view (with the focus); chooseMenuItem picks
  // from it.
  UIScript& openContextMenu(const UITarget& target);
  // Picks the entry with that title from a pop-up button, or from the list an editable combo
  // box shows (the list opens first, so its delegate may narrow it).
  UIScript& pickComboEntry(const UITarget& target, const String& entry);
  // Selects the rows of a table (one click, with Command for the others), or double-clicks one.
  UIScript& selectRows(const UITarget& target, const std::vector<long>& rows);
  UIScript& doubleClickRow(const UITarget& target, long row);
  // Moves a slider and lets it send its action.
  UIScript& slide(const UITarget& target, double value);
  // The close box of the window's title bar.
  UIScript& clickCloseBox();
  // Anything else a test needs to do at that point of the run (look, assert, call the
  // controller). `description` names it in error texts; an exception it throws fails it.
  UIScript& call(const std::string& description, std::function<void(Window*)> step);

  // ---- Running ----

  // Performs the next step on the key window (else `window`); false when there was none or
  // it failed (see error()).
  bool performNextStep(Window* window);
  // Performs every queued step on the key window (else `window`); false on a failure.
  bool performAll(Window* window = nullptr);
  // Called by the application when a modal run of `window` is left without a step ending
  // it: records that the script ran out (unless it failed already).
  void ranOutWhileModal(Window* window);

  // Empty while no step failed and the script did not run out during a modal run.
  const std::string& error() const { return _error; }
  bool failed() const { return !_error.empty(); }
  // Steps not yet performed.
  long remaining() const { return long(_steps.size() - _next); }
  long performed() const { return long(_next); }
  // Drops the steps and the error.
  void clear();

 private:
  struct Step {
    std::string description;
    std::function<void(Window*)> perform;
  };
  UIScript& add(std::string description, std::function<void(Window*)> perform);
  void fail(const std::string& text);

  std::vector<Step> _steps;
  size_t _next = 0;
  std::string _error;
};

// What a step could not find or do; the script records it as its error.
struct UIScriptFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace appkit
