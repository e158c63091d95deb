// Window: windows and panels, menus, screens, the application and notifications of the
// window-toolkit stand-in.
//
// Screen coordinates have their origin at the bottom-left corner of the main screen (one of
// 1440 x 900 points unless a test sets others). A window's frame includes its title bar; its
// content rectangle is the frame without it.
//
// Key status: at most one window is key. Becoming key tells the window's delegate
// (windowDidBecomeKey), and the window that was key before resigns (windowDidResignKey).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "appkit/Controls.h"

namespace appkit {

class UIScript;

enum WindowStyleMask : unsigned {
  kBorderlessWindowMask = 0,
  kTitledWindowMask = 1,
  kClosableWindowMask = 2,
  kMiniaturizableWindowMask = 4,
  kResizableWindowMask = 8,
  kUtilityWindowMask = 16,
};
enum BackingStore : int { kBackingStoreBuffered = 2 };
enum WindowButton : int { kWindowCloseButton = 0, kWindowMiniaturizeButton = 1, kWindowZoomButton = 2 };
// Window levels.
enum WindowLevel : int { kNormalWindowLevel = 0, kFloatingWindowLevel = 5 };

// What a window asks of its delegate. All answers have defaults: a delegate overrides what it needs.
class WindowDelegate {
 public:
  virtual void windowDidBecomeKey(Window*) {}
  virtual void windowDidResignKey(Window*) {}
  virtual bool windowShouldClose(Window*) { return true; }

 protected:
  ~WindowDelegate() = default;
};

class Window : public Responder {
  APPKIT_CLASS(Window)
 public:
  Window(const Rect& contentRect, unsigned styleMask, int backing, bool defer);
  ~Window() override;

  unsigned styleMask() const { return _styleMask; }
  // Height of the title bar of a titled window of this style.
  double titleBarHeight() const;
  const Rect& frame() const { return _frame; }
  Rect contentRect() const;
  void setFrame(const Rect& frame);
  void setContentSize(const Size& size);
  void setFrameTopLeftPoint(const Point& point);
  // Centres the window on the main screen's visible frame.
  void center();

  // Retained; fitted to the content rectangle.
  View* contentView() const { return _contentView; }
  void setContentView(View* view);

  const Size& contentMinSize() const { return _contentMinSize; }
  void setContentMinSize(const Size& size) { _contentMinSize = size; }
  const Size& contentMaxSize() const { return _contentMaxSize; }
  void setContentMaxSize(const Size& size) { _contentMaxSize = size; }

  const String& title() const { return _title; }
  void setTitle(const String& title) { _title = title; }
  // Not retained.
  Object* delegate() const { return _delegate; }
  void setDelegate(Object* delegate) { _delegate = delegate; }

  int level() const { return _level; }
  void setLevel(int level) { _level = level; }
  bool hidesOnDeactivate() const { return _hidesOnDeactivate; }
  void setHidesOnDeactivate(bool on) { _hidesOnDeactivate = on; }
  bool isExcludedFromWindowsMenu() const { return _excluded; }
  void setExcludedFromWindowsMenu(bool on) { _excluded = on; }
  bool isReleasedWhenClosed() const { return _releasedWhenClosed; }
  void setReleasedWhenClosed(bool on) { _releasedWhenClosed = on; }
  bool showsResizeIndicator() const { return _showsResizeIndicator; }
  void setShowsResizeIndicator(bool on) { _showsResizeIndicator = on; }

  // The title-bar buttons of a titled window (null for a borderless one); the window owns them.
  // A button whose style flag is missing exists but is disabled.
  Button* standardWindowButton(int which) const;

  Responder* firstResponder() const { return _firstResponder; }
  // The old responder must resign and the new one accept and become it; null makes the
  // window itself the first responder. A text field that loses the focus ends its editing
  // (its delegate hears controlTextDidEndEditing), a text view likewise (textDidEndEditing).
  bool makeFirstResponder(Responder* responder);

  // ---- Keyboard ----
  // The text view that edits the focused text field (one per window, made when first asked).
  TextView* fieldEditor();
  // The text field the field editor edits: the first responder when it is an editable field.
  TextField* editedField() const;
  // The views Tab walks through, in order: every visible view that accepts the focus (enabled,
  // for a control), from the top down and, at the same height, from left to right.
  std::vector<View*> keyViewLoop() const;
  // Moves the focus to the next (previous) view of the loop, round the end.
  void selectNextKeyView(Object* sender);
  void selectPreviousKeyView(Object* sender);
  // One key press: `key` is one character ("\r" Return, "\x1b" Escape, "\t" Tab, "\x7f"
  // Delete backwards, any other text is typed). With Command it is a key equivalent: the
  // window's buttons, then the main menu. Without, Return, Escape, Tab and Shift-Tab and
  // Delete become the editing commands insertNewline:, cancelOperation:, insertTab:,
  // insertBacktab: and deleteBackward: of the focused field or text view.
  void keyDown(const String& key, unsigned long modifiers = 0);
  // Types `text` into the focused field through its formatter, or into the focused text view;
  // false when nothing editable has the focus.
  bool insertText(const String& text);
  // An editing command of the focused field, text view or window (see keyDown): its delegate
  // first, then the responder's own work. Return and Escape end at the window's default
  // (key equivalent "\r") and cancel (key equivalent "\x1b") buttons.
  void doCommandBySelector(const Selector& command);
  // The default button: the first visible, enabled button whose key equivalent is `key`.
  Button* buttonWithKeyEquivalent(const String& key, unsigned long modifiers = 0) const;

  bool isVisible() const { return _visible; }
  bool isKeyWindow() const;
  void makeKeyWindow();
  void makeKeyAndOrderFront(Object* sender);
  void orderFront(Object* sender);
  void orderOut(Object* sender);
  // The user's click on the close box: a window without one ignores it; otherwise the delegate
  // decides, and the window closes when it agrees.
  void performClose(Object* sender);
  // Hides the window (and releases it when it is released when closed).
  void close();

 private:
  friend class Application;
  Rect _frame;
  unsigned _styleMask;
  View* _contentView = nullptr;
  Size _contentMinSize;
  Size _contentMaxSize{10000, 10000};
  String _title = u"Window";
  Object* _delegate = nullptr;
  int _level = kNormalWindowLevel;
  bool _hidesOnDeactivate = false;
  bool _excluded = false;
  bool _releasedWhenClosed = true;
  bool _showsResizeIndicator = false;
  Button* _buttons[3] = {nullptr, nullptr, nullptr};
  Responder* _firstResponder = nullptr;
  bool _visible = false;
  TextView* _fieldEditor = nullptr;
};

class Panel : public Window {
  APPKIT_CLASS(Panel)
 public:
  Panel(const Rect& contentRect, unsigned styleMask, int backing, bool defer);
  bool worksWhenModal() const { return _worksWhenModal; }
  void setWorksWhenModal(bool on) { _worksWhenModal = on; }
  bool becomesKeyOnlyIfNeeded() const { return _keyOnlyIfNeeded; }
  void setBecomesKeyOnlyIfNeeded(bool on) { _keyOnlyIfNeeded = on; }

 private:
  bool _worksWhenModal = false;
  bool _keyOnlyIfNeeded = false;
};

// The open and save panel (an open panel is a save panel too): its content view holds the
// panel's own file views (see FileBrowserView).
class SavePanel : public Panel {
  APPKIT_CLASS(SavePanel)
 public:
  SavePanel() : Panel(Rect{0, 0, 640, 420}, 1 | 2 | 8, 2, false) {}
  const std::vector<String>& allowedFileTypes() const { return _allowedFileTypes; }
  void setAllowedFileTypes(const std::vector<String>& types) { _allowedFileTypes = types; }
  // Brings the visible browser columns up to date; counted for tests.
  void validateVisibleColumns() { ++_columnValidations; }
  long columnValidations() const { return _columnValidations; }

 private:
  std::vector<String> _allowedFileTypes;
  long _columnValidations = 0;
};

// One of the system panel's private file views (icon, list, column or browser table view),
// known only by its class name, as the panel builds them; reloadData is counted.
class FileBrowserView : public View {
 public:
  explicit FileBrowserView(std::string className) : _className(std::move(className)) {}
  const char* className() const override { return _className.c_str(); }
  void reloadData() { ++_reloads; }
  long reloads() const { return _reloads; }

 private:
  std::string _className;
  long _reloads = 0;
};

class Menu;


class MenuItem : public Object {
  APPKIT_CLASS(MenuItem)
 public:
  // The key equivalent is taken with Command; an upper-case letter adds Shift.
  MenuItem(const String& title, const Selector& action, const String& keyEquivalent);
  ~MenuItem() override;
  // A new separator item.
  static MenuItem* separatorItem();
  bool isSeparatorItem() const { return _separator; }

  const String& title() const { return _title; }
  void setTitle(const String& title) { _title = title; }
  const Selector& action() const { return _action; }
  void setAction(const Selector& action) { _action = action; }
  const String& keyEquivalent() const { return _keyEquivalent; }
  unsigned long keyEquivalentModifierMask() const { return _modifiers; }
  // Not retained.
  Object* target() const { return _target; }
  void setTarget(Object* target) { _target = target; }
  long tag() const { return _tag; }
  void setTag(long tag) { _tag = tag; }
  // Retained.
  Menu* submenu() const { return _submenu; }
  void setSubmenu(Menu* menu);
  // Menus enable their items automatically: an item with neither an action nor a submenu is
  // shown disabled, as is one disabled by hand.
  bool isEnabled() const;
  void setEnabled(bool on) { _enabled = on; }
  Menu* menu() const { return _menu; }
  // True when `key` with `modifiers` is the item's key equivalent.
  bool matchesKeyEquivalent(const String& key, unsigned long modifiers) const;

 private:
  friend class Menu;
  String _title;
  Selector _action;
  String _keyEquivalent;
  unsigned long _modifiers = 0;
  Object* _target = nullptr;
  long _tag = 0;
  Menu* _submenu = nullptr;
  bool _enabled = true;
  bool _separator = false;
  Menu* _menu = nullptr;
};

class Menu : public Object {
  APPKIT_CLASS(Menu)
 public:
  explicit Menu(const String& title) : _title(title) {}
  ~Menu() override;
  const String& title() const { return _title; }
  // Retains the item.
  void addItem(MenuItem* item);
  void removeItem(MenuItem* item);
  const std::vector<MenuItem*>& items() const { return _items; }
  long numberOfItems() const { return long(_items.size()); }
  MenuItem* itemWithTitle(const String& title) const;
  // The menu whose item holds this one as its submenu; null for a top menu.
  Menu* supermenu() const { return _supermenu; }
  // Makes `menu` the item's submenu (as MenuItem::setSubmenu).
  void setSubmenuForItem(Menu* menu, MenuItem* item);
  long minimumWidth() const { return _minimumWidth; }
  void setMinimumWidth(long width) { _minimumWidth = width; }
  // Opens the menu at `location` in `view`'s coordinates. The stand-in shows it until the
  // script chooses an item or another menu opens (Application::openMenu); answers true.
  bool popUpMenuPositioningItem(MenuItem* item, const Point& location, View* view);

 private:
  friend class MenuItem;
  String _title;
  std::vector<MenuItem*> _items;
  Menu* _supermenu = nullptr;
  long _minimumWidth = 0;
};

struct Screen {
  Rect frame;
  Rect visibleFrame;
};

// A modal session begun by beginModalSession; ended (and freed) by endModalSession.
struct ModalSession {
  Window* window;
};

enum ModalResponse : long {
  kModalResponseStop = -1000,
  kModalResponseAbort = -1001,
  kModalResponseContinue = -1002,
};

class Application {
 public:
  // The one application of the process.
  static Application& shared();

  // Retained.
  Menu* mainMenu() const { return _mainMenu; }
  void setMainMenu(Menu* menu) {
    assignRetained(_mainMenu, menu);
    ++_mainMenuChanges;
  }
  // How often the main menu was set (a test sees whether a window touched it).
  long mainMenuChanges() const { return _mainMenuChanges; }

  Window* keyWindow() const { return _keyWindow; }
  // Windows that exist, in the order they were made.
  const std::vector<Window*>& windows() const { return _windows; }

  // The first is the main screen.
  const std::vector<Screen>& screens() const { return _screens; }

  // Runs `window` modally: it is made key and shown, then the modal script (a test's stand-in
  // for the user) runs; the run ends with stopModal or abortModal, or by itself (abort) when
  // the script returns without ending it.
  long runModalForWindow(Window* window);
  void stopModal();
  void abortModal();
  Window* modalWindow() const { return _modalWindows.empty() ? nullptr : _modalWindows.back(); }
  ModalSession* beginModalSession(Window* window);
  // One turn of the session's loop: the script's turn, then stop or continue.
  long runModalSession(ModalSession* session);
  void endModalSession(ModalSession* session);

  // Sends `action` to `target`, or, without one, along the key window's responder chain: the
  // first responder, its superviews, the window, then the window's delegate; the first that
  // answers the action takes it. False when none does.
  bool sendAction(const Selector& action, Object* target, Object* sender);

  // The pop-up or contextual menu now open (retained); null when none.
  Menu* openMenu() const { return _openMenu; }
  const Point& openMenuLocation() const { return _openMenuLocation; }
  View* openMenuView() const { return _openMenuView; }
  void setOpenMenu(Menu* menu, const Point& location, View* view);
  // What Copy and Cut put on the pasteboard, and Paste types.
  const String& pasteboard() const { return _pasteboard; }
  void setPasteboard(const String& text) { _pasteboard = text; }

  // ---- Stand-in controls, for tests ----
  void setScreensForTesting(const std::vector<Screen>& screens);
  void setModalScriptForTesting(std::function<void(Window*)> script);
  // The scripted user (appkit/UIScript.h), not owned: every modal run and session turn
  // performs its steps; null removes it.
  void setUIScript(UIScript* script) { _uiScript = script; }
  UIScript* uiScript() const { return _uiScript; }
  // Back to a fresh application: no main menu, no key window, one 1440 x 900 screen, no script.
  void resetForTesting();

 private:
  friend class Window;
  Application();
  void makeKey(Window* window);
  void resignKey(Window* window);
  void windowGone(Window* window);

  Menu* _mainMenu = nullptr;
  long _mainMenuChanges = 0;
  Window* _keyWindow = nullptr;
  std::vector<Window*> _windows;
  std::vector<Screen> _screens;
  std::vector<Window*> _modalWindows;
  long _stopCode = 0;
  std::function<void(Window*)> _script;
  UIScript* _uiScript = nullptr;
  Menu* _openMenu = nullptr;
  Point _openMenuLocation;
  View* _openMenuView = nullptr;
  String _pasteboard;
};

struct Notification {
  String name;
  Object* object = nullptr;
};

// Delivers posted notifications to the observers of their name (and object, when one was given).
class NotificationCenter {
 public:
  static NotificationCenter& defaultCenter();
  // `object` null: notifications of that name from any sender.
  void addObserver(Object* observer, std::function<void(const Notification&)> callback,
                   const String& name, Object* object);
  void removeObserver(Object* observer);
  void postNotification(const String& name, Object* object);
  // Registrations of `observer` (all observers for null).
  long observationCount(const Object* observer) const;

 private:
  struct Observation {
    Object* observer;
    std::function<void(const Notification&)> callback;
    String name;
    Object* object;
  };
  std::vector<Observation> _observations;
};

}  // namespace appkit
