#include "appkit/Window.h"

#include <algorithm>
#include <cmath>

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
  if (responder && (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder())) {
    _firstResponder = nullptr;
    return false;
  }
  _firstResponder = responder;
  return true;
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

void MenuItem::setSubmenu(Menu* menu) { assignRetained(_submenu, menu); }

bool MenuItem::isEnabled() const {
  return _enabled && !_separator && (_submenu || !_action.empty());
}

Menu::~Menu() {
  for (MenuItem* item : _items) {
    item->_menu = nullptr;
    item->release();
  }
}

void Menu::addItem(MenuItem* item) {
  if (!item || item->_menu) return;
  item->retain();
  item->_menu = this;
  _items.push_back(item);
}

void Menu::removeItem(MenuItem* item) {
  auto it = std::find(_items.begin(), _items.end(), item);
  if (it == _items.end()) return;
  _items.erase(it);
  item->_menu = nullptr;
  item->release();
}

MenuItem* Menu::itemWithTitle(const String& title) const {
  for (MenuItem* item : _items)
    if (item->title() == title) return item;
  return nullptr;
}

Application& Application::shared() {
  static Application* app = new Application;
  return *app;
}

Application::Application() { resetForTesting(); }

void Application::resetForTesting() {
  setMainMenu(nullptr);
  _mainMenuChanges = 0;
  _keyWindow = nullptr;
  _screens = {Screen{{0, 0, 1440, 900}, {0, 0, 1440, 878}}};
  _modalWindows.clear();
  _script = nullptr;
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
  if (_script) _script(window);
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
  if (_script) _script(session->window);
  const long code = _stopCode ? _stopCode : kModalResponseContinue;
  _stopCode = 0;
  return code;
}

void Application::endModalSession(ModalSession* session) {
  if (!session) return;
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
