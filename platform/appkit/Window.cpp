#include "appkit/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "appkit/ProcessUI.h"
#include "appkit/Text.h"
#include "appkit/UIScript.h"

namespace appkit {

Window::Window(const Rect& contentRect, unsigned styleMask, int, bool) : _styleMask(styleMask) {
  const double bar = titleBarHeight();
  _frame = {contentRect.x, contentRect.y, contentRect.width, contentRect.height + bar};
  if (styleMask & kTitledWindowMask) {
    const unsigned flags[3] = {kClosableWindowMask, kMiniaturizableWindowMask, kResizableWindowMask};
    for (int i = 0; i < 3; ++i) {
      _buttons[i] = new Button(Rect{8.0 + 20 * i, 4, 12, 12});
      _buttons[i]->setTitle(u"");
      _buttons[i]->setEnabled(styleMask & flags[i]);
    }
  }
  auto* view = new View(Rect{0, 0, contentRect.width, contentRect.height});
  setContentView(view);
  view->release();
  Application::shared()._windows.push_back(this);
}

Window::~Window() {
  Application::shared().windowGone(this);
  if (_fieldEditor) _fieldEditor->release();
  if (_contentView) {
    _contentView->_window = nullptr;
    _contentView->release();
  }
  for (Button* button : _buttons)
    if (button) button->release();
}

double Window::titleBarHeight() const {
  if (!(_styleMask & kTitledWindowMask)) return 0;
  return (_styleMask & kUtilityWindowMask) ? 16 : 22;
}

Rect Window::contentRect() const {
  return {_frame.x, _frame.y, _frame.width, std::max(0.0, _frame.height - titleBarHeight())};
}

void Window::setFrame(const Rect& frame) {
  _frame = frame;
  if (_contentView) _contentView->setFrame(Rect{0, 0, frame.width, contentRect().height});
}

void Window::setContentSize(const Size& size) {
  // The top-left corner stays where it is.
  const double top = _frame.y + _frame.height;
  const double height = size.height + titleBarHeight();
  setFrame({_frame.x, top - height, size.width, height});
}

void Window::setFrameTopLeftPoint(const Point& point) {
  _frame.x = point.x;
  _frame.y = point.y - _frame.height;
}

void Window::center() {
  const auto& screens = Application::shared().screens();
  if (screens.empty()) return;
  const Rect& area = screens.front().visibleFrame;
  _frame.x = area.x + std::floor((area.width - _frame.width) / 2);
  _frame.y = area.y + std::floor((area.height - _frame.height) / 2);
}

void Window::setContentView(View* view) {
  if (view == _contentView) return;
  if (view) {
    view->retain();
    view->removeFromSuperview();
  }
  if (_contentView) {
    _contentView->_window = nullptr;
    _contentView->release();
  }
  _contentView = view;
  if (view) {
    view->_window = this;
    const Rect content = contentRect();
    view->setFrame(Rect{0, 0, content.width, content.height});
  }
}

Button* Window::standardWindowButton(int which) const {
  if (which < 0 || which > 2) return nullptr;
  return _buttons[which];
}

bool Window::makeFirstResponder(Responder* responder) {
  if (responder == _firstResponder) return true;
  if (_firstResponder && !_firstResponder->resignFirstResponder()) return false;
  if (Responder* old = _firstResponder) {
    // The editing ends before the next responder takes over; the delegate may look at the
    // window meanwhile, so it sees no first responder.
    _firstResponder = nullptr;
    if (auto* field = dynamic_cast<TextField*>(old); field && field->isEditable()) {
      if (auto* d = dynamic_cast<TextFieldDelegate*>(field->delegate())) d->controlTextDidEndEditing(field);
    } else if (auto* text = dynamic_cast<TextView*>(old); text && text != _fieldEditor) {
      if (auto* d = dynamic_cast<TextViewDelegate*>(text->delegate())) d->textDidEndEditing(text);
    }
  }
  if (responder && (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder())) {
    _firstResponder = nullptr;
    return false;
  }
  _firstResponder = responder;
  return true;
}

TextView* Window::fieldEditor() {
  if (!_fieldEditor) _fieldEditor = new TextView(Rect{});
  return _fieldEditor;
}

TextField* Window::editedField() const {
  auto* field = dynamic_cast<TextField*>(_firstResponder);
  return field && field->isEditable() ? field : nullptr;
}

namespace {

bool canBecomeKeyView(const View* view) {
  if (view->isHiddenOrHasHiddenAncestor() || !view->acceptsFirstResponder()) return false;
  if (auto* control = dynamic_cast<const Control*>(view); control && !control->isEnabled()) return false;
  return true;
}

void collectKeyViews(View* view, std::vector<View*>& out) {
  if (view->isHidden()) return;
  if (canBecomeKeyView(view)) out.push_back(view);
  for (View* subview : view->subviews()) collectKeyViews(subview, out);
}

}  // namespace

std::vector<View*> Window::keyViewLoop() const {
  std::vector<View*> views;
  if (_contentView) collectKeyViews(_contentView, views);
  std::stable_sort(views.begin(), views.end(), [&](const View* a, const View* b) {
    const Rect fa = frameInAncestorFromTop(a, nullptr), fb = frameInAncestorFromTop(b, nullptr);
    return fa.y != fb.y ? fa.y < fb.y : fa.x < fb.x;
  });
  return views;
}

namespace {

void moveFocus(Window* window, int step) {
  const std::vector<View*> loop = window->keyViewLoop();
  if (loop.empty()) return;
  const auto it = std::find(loop.begin(), loop.end(), dynamic_cast<View*>(window->firstResponder()));
  long index = it == loop.end() ? (step > 0 ? -1 : 0) : long(it - loop.begin());
  const long n = long(loop.size());
  index = ((index + step) % n + n) % n;
  window->makeFirstResponder(loop[index]);
}

// The text with `range` replaced by `insert`; the range is clamped to the text.
String replaced(const String& text, Range range, const String& insert) {
  const long size = long(text.size());
  const long from = std::clamp(range.location, 0L, size);
  const long length = std::clamp(range.length, 0L, size - from);
  return text.substr(0, from) + insert + text.substr(from + length);
}

}  // namespace

void Window::selectNextKeyView(Object*) { moveFocus(this, 1); }

void Window::selectPreviousKeyView(Object*) { moveFocus(this, -1); }

Button* Window::buttonWithKeyEquivalent(const String& key, unsigned long modifiers) const {
  std::vector<View*> stack;
  if (_contentView) stack.push_back(_contentView);
  // Depth first, in the order the views were added.
  while (!stack.empty()) {
    View* view = stack.front();
    stack.erase(stack.begin());
    if (view->isHidden()) continue;
    if (auto* button = dynamic_cast<Button*>(view);
        button && button->isEnabled() && button->matchesKeyEquivalent(key, modifiers))
      return button;
    stack.insert(stack.begin(), view->subviews().begin(), view->subviews().end());
  }
  return nullptr;
}

namespace {

// Replaces the field's selection with `insert` as typing does: the formatter judges the whole
// proposed text and may answer another text with its selection.
void typeIntoField(TextField* field, const String& insert) {
  const String original = field->stringValue();
  const Range originalSelection = field->selectedRange();
  const long size = long(original.size());
  const long from = std::clamp(originalSelection.location, 0L, size);
  String proposed = replaced(original, originalSelection, insert);
  Range selection{from + long(insert.size()), 0};
  if (Formatter* formatter = field->formatter()) {
    String partial = proposed;
    Range partialSelection = selection;
    String error;
    if (!formatter->isPartialStringValid(&partial, &partialSelection, original, originalSelection, &error)) {
      if (partial == proposed) return;  // refused outright
      // The platform raises its range exception for a selection outside the new text.
      if (partialSelection.location < 0 || partialSelection.length < 0 ||
          partialSelection.location + partialSelection.length > long(partial.size()))
        throw std::out_of_range("proposed selection outside the formatter's text");
      proposed = partial;
      selection = partialSelection;
    }
  }
  field->Control::setStringValue(proposed);
  field->setSelectedRange(selection);
  auto* combo = dynamic_cast<ComboBox*>(field);
  if (!combo || !combo->completes() || insert.empty() || selection.location != long(proposed.size())) return;
  auto* source = dynamic_cast<ComboBoxDataSource*>(combo->dataSource());
  if (!source || !combo->usesDataSource()) return;
  const String completion = source->comboBoxCompletedString(combo, proposed);
  if (completion.size() <= proposed.size()) return;
  combo->Control::setStringValue(completion);
  combo->setSelectedRange(Range{long(proposed.size()), long(completion.size() - proposed.size())});
}

}  // namespace

bool Window::insertText(const String& text) {
  if (TextField* field = editedField()) {
    // One character at a time, as typed.
    for (char16_t unit : text) typeIntoField(field, String(1, unit));
    return true;
  }
  if (auto* view = dynamic_cast<TextView*>(_firstResponder); view && view != _fieldEditor) {
    for (char16_t unit : text) view->insertText(String(1, unit));
    return true;
  }
  return false;
}

void Window::doCommandBySelector(const Selector& command) {
  if (TextField* field = editedField()) {
    auto* d = dynamic_cast<TextFieldDelegate*>(field->delegate());
    if (d && d->controlTextViewDoCommandBySelector(field, fieldEditor(), command)) return;
    if (command == "deleteBackward:") {
      const Range s = field->selectedRange();
      if (s.length > 0) typeIntoField(field, u"");
      else if (s.location > 0) field->setSelectedRange({s.location - 1, 1}), typeIntoField(field, u"");
      return;
    }
    if (command == "insertNewline:") field->sendAction();
  } else if (auto* view = dynamic_cast<TextView*>(_firstResponder); view && view != _fieldEditor) {
    auto* d = dynamic_cast<TextViewDelegate*>(view->delegate());
    if (d && d->textViewDoCommandBySelector(view, command)) return;
    if (command == "insertTab:") view->insertText(u"\t");
    else if (command == "insertNewline:") view->insertText(u"\n");
    else if (command == "deleteBackward:") {
      const Range s = view->selectedRange();
      if (s.length == 0 && s.location > 0) view->setSelectedRange({s.location - 1, 1});
      view->insertText(u"");
    }
    if (command != "cancelOperation:") return;
  }
  if (command == "insertTab:") selectNextKeyView(nullptr);
  else if (command == "insertBacktab:") selectPreviousKeyView(nullptr);
  else if (command == "insertNewline:") {
    if (Button* button = buttonWithKeyEquivalent(u"\r")) button->performClick();
  } else if (command == "cancelOperation:") {
    if (Button* button = buttonWithKeyEquivalent(u"\x1b")) button->performClick();
  }
}

namespace {

MenuItem* findKeyEquivalent(Menu* menu, const String& key, unsigned long modifiers) {
  if (!menu) return nullptr;
  for (MenuItem* item : menu->items()) {
    if (item->submenu()) {
      if (MenuItem* found = findKeyEquivalent(item->submenu(), key, modifiers)) return found;
    } else if (item->isEnabled() && item->matchesKeyEquivalent(key, modifiers)) {
      return item;
    }
  }
  return nullptr;
}

}  // namespace

void Window::keyDown(const String& key, unsigned long modifiers) {
  if (modifiers & kCommandKeyMask) {
    if (Button* button = buttonWithKeyEquivalent(key, modifiers)) {
      button->performClick();
      return;
    }
    if (MenuItem* item = findKeyEquivalent(Application::shared().mainMenu(), key, modifiers))
      Application::shared().sendAction(item->action(), item->target(), item);
    return;
  }
  const bool shift = modifiers & kShiftKeyMask;
  if (key == u"\r") doCommandBySelector("insertNewline:");
  else if (key == u"\x1b") doCommandBySelector("cancelOperation:");
  else if (key == u"\t" || key == u"\x19") doCommandBySelector(shift || key == u"\x19" ? "insertBacktab:" : "insertTab:");
  else if (key == u"\x7f") doCommandBySelector("deleteBackward:");
  else insertText(key);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

void Window::makeKeyWindow() { Application::shared().makeKey(this); }

void Window::makeKeyAndOrderFront(Object* sender) {
  orderFront(sender);
  makeKeyWindow();
}

void Window::orderFront(Object*) { _visible = true; }

void Window::orderOut(Object*) {
  _visible = false;
  if (isKeyWindow()) Application::shared().resignKey(this);
}

void Window::performClose(Object*) {
  if (!(_styleMask & kClosableWindowMask)) return;
  if (auto* d = dynamic_cast<WindowDelegate*>(_delegate); d && !d->windowShouldClose(this)) return;
  close();
}

void Window::close() {
  orderOut(nullptr);
  if (_releasedWhenClosed) release();
}

Panel::Panel(const Rect& contentRect, unsigned styleMask, int backing, bool defer)
    : Window(contentRect, styleMask, backing, defer) {}

MenuItem::MenuItem(const String& title, const Selector& action, const String& keyEquivalent)
    : _title(title), _action(action), _keyEquivalent(keyEquivalent) {
  if (!keyEquivalent.empty()) {
    _modifiers = kCommandKeyMask;
    const char16_t c = keyEquivalent.front();
    if (c >= u'A' && c <= u'Z') _modifiers |= kShiftKeyMask;
  }
}

MenuItem::~MenuItem() {
  if (_submenu) _submenu->release();
}

MenuItem* MenuItem::separatorItem() {
  if (allocationFails(kClass)) return nullptr;
  auto* item = new MenuItem(u"", {}, u"");
  item->_separator = true;
  item->_enabled = false;
  return item;
}

void MenuItem::setSubmenu(Menu* menu) {
  if (_submenu) _submenu->_supermenu = nullptr;
  assignRetained(_submenu, menu);
  if (_submenu) _submenu->_supermenu = _menu;
}

bool MenuItem::matchesKeyEquivalent(const String& key, unsigned long modifiers) const {
  if (_keyEquivalent.empty() || key.empty()) return false;
  const unsigned long relevant = kCommandKeyMask | kShiftKeyMask;
  char16_t k = key.front(), own = _keyEquivalent.front();
  // Shift with a letter: the menu names the upper-case letter.
  if ((modifiers & kShiftKeyMask) && k >= u'a' && k <= u'z') k = char16_t(k - u'a' + u'A');
  return k == own && (modifiers & relevant) == (_modifiers & relevant);
}

bool MenuItem::isEnabled() const {
  return _enabled && !_separator && (_submenu || !_action.empty());
}

Menu::~Menu() {
  for (MenuItem* item : _items) {
    item->_menu = nullptr;
    if (item->_submenu) item->_submenu->_supermenu = nullptr;
    item->release();
  }
}

void Menu::addItem(MenuItem* item) {
  if (!item || item->_menu) return;
  item->retain();
  item->_menu = this;
  if (item->_submenu) item->_submenu->_supermenu = this;
  _items.push_back(item);
}

void Menu::removeItem(MenuItem* item) {
  auto it = std::find(_items.begin(), _items.end(), item);
  if (it == _items.end()) return;
  _items.erase(it);
  item->_menu = nullptr;
  if (item->_submenu) item->_submenu->_supermenu = nullptr;
  item->release();
}

void Menu::setSubmenuForItem(Menu* menu, MenuItem* item) {
  if (item) item->setSubmenu(menu);
}

bool Menu::popUpMenuPositioningItem(MenuItem*, const Point& location, View* view) {
  Application::shared().setOpenMenu(this, location, view);
  return true;
}

MenuItem* Menu::itemWithTitle(const String& title) const {
  for (MenuItem* item : _items)
    if (item->title() == title) return item;
  return nullptr;
}

Application& Application::shared() {
  static Application* app = [] {
    auto* made = new Application;
    installProcessUIScript(*made);
    return made;
  }();
  return *app;
}

Application::Application() { resetForTesting(); }

namespace {
void reportModalEnd(Window* window, UIScript* script, bool ended) {
  const std::string name = utf8FromString(window->title());
  if (script && (!ended || script->failed()))
    noteUIScriptFailure("the modal window \"" + name + "\" ended: " + script->error());
  if (!reportsModalRuns()) return;
  if (!script)
    std::cerr << "ryx-host: the modal window \"" << name
              << "\" was cancelled as soon as it was shown ("
              << (std::getenv("RYX_UI_SCRIPT") ? "the --ui script could not be used"
                                                : "no --ui script")
              << ")\n";
  else if (!ended || script->failed())
    std::cerr << "ryx-host: the modal window \"" << name << "\" ended: " << script->error() << "\n";
}
}  // namespace

void Application::resetForTesting() {
  setMainMenu(nullptr);
  setOpenMenu(nullptr, {}, nullptr);
  _pasteboard.clear();
  _uiScript = nullptr;
  _mainMenuChanges = 0;
  _keyWindow = nullptr;
  _screens = {Screen{{0, 0, 1440, 900}, {0, 0, 1440, 878}}};
  _modalWindows.clear();
  _script = nullptr;
}

namespace {

// The edit menu's actions, which the focused field's editor or text view takes.
bool performEditAction(Window* window, const Selector& action) {
  static const Selector actions[] = {"cut:", "copy:", "paste:", "selectAll:", "undo", "redo"};
  if (std::find(std::begin(actions), std::end(actions), action) == std::end(actions)) return false;
  Application& app = Application::shared();
  TextField* field = window->editedField();
  auto* view = dynamic_cast<TextView*>(window->firstResponder());
  if (!field && !view) return false;
  const String text = field ? field->stringValue() : view->string();
  const Range s = field ? field->selectedRange() : view->selectedRange();
  const long from = std::clamp(s.location, 0L, long(text.size()));
  const String selected = text.substr(from, std::clamp(s.length, 0L, long(text.size()) - from));
  if (action == "selectAll:") {
    const Range all{0, long(text.size())};
    field ? field->setSelectedRange(all) : view->setSelectedRange(all);
  } else if (action == "copy:") {
    app.setPasteboard(selected);
  } else if (action == "cut:") {
    app.setPasteboard(selected);
    if (!selected.empty()) field ? window->doCommandBySelector("deleteBackward:") : (void)view->insertText(u"");
  } else if (action == "paste:") {
    window->insertText(app.pasteboard());
  }
  return true;
}

}  // namespace

void Application::setOpenMenu(Menu* menu, const Point& location, View* view) {
  assignRetained(_openMenu, menu);
  _openMenuLocation = location;
  _openMenuView = menu ? view : nullptr;
}

bool Application::sendAction(const Selector& action, Object* target, Object* sender) {
  if (action.empty()) return false;
  if (target) {
    auto* t = dynamic_cast<ActionTarget*>(target);
    if (!t) return false;
    t->performAction(action, sender);
    return true;
  }
  Window* window = _keyWindow;
  if (!window) return false;
  if (performEditAction(window, action)) return true;
  std::vector<Object*> chain;
  for (auto* v = dynamic_cast<View*>(window->firstResponder()); v; v = v->superview()) chain.push_back(v);
  chain.push_back(window);
  if (window->delegate()) chain.push_back(window->delegate());
  for (Object* object : chain) {
    auto* t = dynamic_cast<ActionTarget*>(object);
    if (t && t->respondsToAction(action)) {
      t->performAction(action, sender);
      return true;
    }
  }
  return false;
}

void Application::makeKey(Window* window) {
  if (_keyWindow == window) {
    if (auto* d = dynamic_cast<WindowDelegate*>(window->delegate())) d->windowDidBecomeKey(window);
    return;
  }
  if (_keyWindow) resignKey(_keyWindow);
  _keyWindow = window;
  if (auto* d = dynamic_cast<WindowDelegate*>(window->delegate())) d->windowDidBecomeKey(window);
}

void Application::resignKey(Window* window) {
  if (_keyWindow != window) return;
  _keyWindow = nullptr;
  if (auto* d = dynamic_cast<WindowDelegate*>(window->delegate())) d->windowDidResignKey(window);
}

void Application::windowGone(Window* window) {
  if (_keyWindow == window) _keyWindow = nullptr;
  _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
  _modalWindows.erase(std::remove(_modalWindows.begin(), _modalWindows.end(), window),
                      _modalWindows.end());
}

long Application::runModalForWindow(Window* window) {
  if (!window) return kModalResponseAbort;
  _modalWindows.push_back(window);
  _stopCode = 0;
  window->makeKeyAndOrderFront(nullptr);
  snapshotModalWindow(*window, false);
  if (_uiScript) {
    // Step by step until a step ends the run; a script that runs out or fails ends it too.
    while (!_stopCode && _uiScript->performNextStep(window)) {
    }
    if (!_stopCode) _uiScript->ranOutWhileModal(window);
  } else if (_script) {
    _script(window);
  }
  if (!_script) reportModalEnd(window, _uiScript, _stopCode != 0);
  snapshotModalWindow(*window, true);
  const long code = _stopCode ? _stopCode : kModalResponseAbort;
  _stopCode = 0;
  if (!_modalWindows.empty() && _modalWindows.back() == window) _modalWindows.pop_back();
  return code;
}

void Application::stopModal() { _stopCode = kModalResponseStop; }

void Application::abortModal() { _stopCode = kModalResponseAbort; }

ModalSession* Application::beginModalSession(Window* window) {
  if (!window) return nullptr;
  _modalWindows.push_back(window);
  window->makeKeyAndOrderFront(nullptr);
  return new ModalSession{window};
}

long Application::runModalSession(ModalSession* session) {
  if (!session) return kModalResponseAbort;
  _stopCode = 0;
  if (_uiScript) {
    // One step a turn; a script that runs out aborts rather than letting the loop spin.
    if (!_uiScript->performNextStep(session->window) && !_stopCode) {
      _uiScript->ranOutWhileModal(session->window);
      _stopCode = kModalResponseAbort;
    }
  } else if (_script) {
    _script(session->window);
  }
  const long code = _stopCode ? _stopCode : kModalResponseContinue;
  _stopCode = 0;
  return code;
}

void Application::endModalSession(ModalSession* session) {
  if (!session) return;
  if (_uiScript && _uiScript->failed())
    noteUIScriptFailure("the modal session of \"" + utf8FromString(session->window->title()) +
                        "\" ended: " + _uiScript->error());
  auto& list = _modalWindows;
  list.erase(std::remove(list.begin(), list.end(), session->window), list.end());
  delete session;
}

void Application::setScreensForTesting(const std::vector<Screen>& screens) { _screens = screens; }

void Application::setModalScriptForTesting(std::function<void(Window*)> script) {
  _script = std::move(script);
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

void NotificationCenter::addObserver(Object* observer, std::function<void(const Notification&)> callback,
                                     const String& name, Object* object) {
  _observations.push_back({observer, std::move(callback), name, object});
}

void NotificationCenter::removeObserver(Object* observer) {
  std::erase_if(_observations, [&](const Observation& o) { return o.observer == observer; });
}

void NotificationCenter::postNotification(const String& name, Object* object) {
  const Notification note{name, object};
  const auto snapshot = _observations;
  for (const Observation& o : snapshot)
    if (o.name == name && (!o.object || o.object == object)) o.callback(note);
}

long NotificationCenter::observationCount(const Object* observer) const {
  if (!observer) return long(_observations.size());
  return std::count_if(_observations.begin(), _observations.end(),
                       [&](const Observation& o) { return o.observer == observer; });
}

}  // namespace appkit
