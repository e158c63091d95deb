#include "dialog/DynamicCocoaWindow_Ryx_Tavrel.h"

#include <cmath>
#include <memory>

#include "core/log/DebugLog.h"
#include "core/text/StringUtilities.h"

using namespace appkit;

namespace {

constexpr char kDebugFile[] = "_CommonEx/GUI/DW_Window_Mac";

// A debug scope that exists only while debug mode is on.
struct Scope {
  std::unique_ptr<FunctionDebug> debug;
  Scope(unsigned line, const char* name) {
    if (debugMode()) debug.reset(new FunctionDebug(kDebugFile, line, name));
  }
  void output(unsigned line, const std::string& text) {
    if (debug) debug->output(line, text);
  }
};

MenuItem* addItem(Menu* menu, const char16_t* title, const char* action, const char16_t* key) {
  MenuItem* item = make<MenuItem>(title, action, key);
  if (!item) return nullptr;
  menu->addItem(item);
  item->release();
  return item;
}

void addSeparator(Menu* menu) {
  if (MenuItem* separator = MenuItem::separatorItem()) {
    menu->addItem(separator);
    separator->release();
  }
}

// The window's autoresizing mask of an object from its stretch and move flags.
unsigned resizingMaskOf(const DWLayoutObject& o) {
  const unsigned horizontal =
      o.expandableRight() ? kViewWidthSizable : o.moveableRight() ? kViewMinXMargin : kViewMaxXMargin;
  const unsigned vertical =
      o.expandableDown() ? kViewHeightSizable : o.moveableDown() ? kViewMinYMargin : kViewMaxYMargin;
  return horizontal | vertical;
}

}  // namespace

DynamicCocoaWindow_Ryx_Tavrel::DynamicCocoaWindow_Ryx_Tavrel(DynamicWindow* controller)
    : _controller(controller) {
  Scope scope(__LINE__, "initWithController");
  // The menus: every action goes to the first responder; Quit, without one, shows disabled.
  Menu* apple = make<Menu>(u"Apple Menu");
  Menu* edit = make<Menu>(u"Edit");
  _mainMenu = make<Menu>(u"Main Menu");
  if (apple) addItem(apple, u"Quit", "", u"q");
  if (edit) {
    addItem(edit, u"Undo", "undo", u"z");
    addItem(edit, u"Redo", "redo", u"Z");
    addSeparator(edit);
    addItem(edit, u"Cut", "cut:", u"x");
    addItem(edit, u"Copy", "copy:", u"c");
    addItem(edit, u"Paste", "paste:", u"v");
    addSeparator(edit);
    addItem(edit, u"Select All", "selectAll:", u"a");
  }
  if (_mainMenu) {
    if (MenuItem* item = addItem(_mainMenu, u"Apple Menu", "", u"")) item->setSubmenu(apple);
    if (MenuItem* item = addItem(_mainMenu, u"Edit", "", u"")) item->setSubmenu(edit);
  }
  if (apple) apple->release();
  if (edit) edit->release();
}

DynamicCocoaWindow_Ryx_Tavrel::~DynamicCocoaWindow_Ryx_Tavrel() {
  // The window may outlive its peer (a toolkit object may still hold it): it must not call a
  // delegate that is gone.
  if (_window) _window->setDelegate(nullptr);
  NotificationCenter::defaultCenter().removeObserver(this);
  // A window torn down without being closed never resigned key: our menu must not outlive us.
  takeDownEditMenu();
  setFileMakerMainMenu(nullptr);
  if (_mainMenu) _mainMenu->release();
  for (auto& [hash, info] : _menuItems) info->release();
  for (auto& [id, info] : _comboBoxes) info->release();
  for (auto& [key, object] : _controls) object->release();
  if (_view) _view->release();
  if (_window) _window->release();
  releaseCameraObjects();
}

Object* DynamicCocoaWindow_Ryx_Tavrel::control(long key) const {
  const auto it = _controls.find(key);
  return it == _controls.end() ? nullptr : it->second;
}

ComboBoxInfo_Ryx_Tavrel* DynamicCocoaWindow_Ryx_Tavrel::comboBoxInfo(long id) const {
  const auto it = _comboBoxes.find(id);
  return it == _comboBoxes.end() ? nullptr : it->second;
}

void DynamicCocoaWindow_Ryx_Tavrel::registerControl(long key, Object* object) {
  object->retain();
  auto [it, inserted] = _controls.emplace(key, object);
  if (!inserted) {
    it->second->release();
    it->second = object;
  }
}

Object* DynamicCocoaWindow_Ryx_Tavrel::unregisterControl(long key) {
  const auto it = _controls.find(key);
  if (it == _controls.end()) return nullptr;
  Object* object = it->second;
  _controls.erase(it);
  // The peer's own reference keeps it alive for the caller.
  object->release();
  return object;
}

void DynamicCocoaWindow_Ryx_Tavrel::dropControl(long key) {
  Object* object = unregisterControl(key);
  if (!object) return;
  if (auto* v = dynamic_cast<View*>(object)) v->removeFromSuperviewWithoutNeedingDisplay();
  object->release();
}

bool DynamicCocoaWindow_Ryx_Tavrel::buildWindow(DWLayout* layout, int left, int top, int, int) {
  Scope scope(__LINE__, "buildWindow");
  if (_window) {
    scope.output(__LINE__, "buildWindow called, but window is not NULL .. already built?");
    return false;
  }
  if (!_controller) {
    scope.output(__LINE__, "buildWindow called but controller is NULL.");
    return false;
  }
  if (!layout) {
    scope.output(__LINE__, "buildWindow called with a NULL layout.");
    return false;
  }
  const int type = _controller->type();
  if (type < 0 || type > 2) {
    scope.output(__LINE__, "buildWindow called with an unknown window type: " + stringFromInteger(type));
    return false;
  }
  _layout = layout;
  _buildingWindow = true;
  layout->layoutWindow();
  scope.output(__LINE__, "creating window");

  const bool resizable = layout->resizableRight() || layout->resizableDown();
  unsigned mask = kTitledWindowMask | (resizable ? kResizableWindowMask : 0u);
  const bool closeBit = (_controller->features() & 0x01) != 0;
  if (type == 0 ? !closeBit : closeBit) mask |= kClosableWindowMask;
  const double width = layout->width(), height = layout->height();
  const Rect content{100, 100, width, height};
  if (type == 2) {
    Panel* panel = make<Panel>(content, mask | kUtilityWindowMask, kBackingStoreBuffered, true);
    if (panel) {
      panel->setWorksWhenModal(true);
      panel->setBecomesKeyOnlyIfNeeded(true);
    }
    _window = panel;
  } else {
    _window = make<Window>(content, mask, kBackingStoreBuffered, true);
  }
  if (!_window) {
    scope.output(__LINE__, "Could not create the window.");
    return false;
  }
  if (layout->hideTitlebarButtons()) {
    for (int button : {kWindowCloseButton, kWindowMiniaturizeButton, kWindowZoomButton})
      if (Button* b = _window->standardWindowButton(button)) b->setHidden(true);
  }
  _window->setContentMinSize({width, height});
  _window->setContentMaxSize({layout->resizableRight() ? 2000 : width, layout->resizableDown() ? 2000 : height});

  _window->setDelegate(this);
  scope.output(__LINE__, "creating the main view");
  _view = make<FlippedNSView_Ryx_Tavrel>(Rect{100, 100, width, height});
  if (_view) {
    _window->setContentView(_view);
    _view->setAutoresizesSubviews(true);
  }

  scope.output(__LINE__, "setting up the window");
  _window->setHidesOnDeactivate(true);
  _window->setExcludedFromWindowsMenu(true);
  _window->setReleasedWhenClosed(false);
  _window->setLevel(kFloatingWindowLevel);
  _window->setShowsResizeIndicator(true);
  _window->setTitle(toAppKitString(layout->title()));

  if (!layout->layout().empty()) {
    const DWLayoutIterator root = layout->layout().begin();
    createControls(root, _view);
    setResizingMask(root);
  }
  if (left != 0 && top != 0)
    setWindowPosition(left, top);
  else
    _window->center();
  return true;
}

void DynamicCocoaWindow_Ryx_Tavrel::setWindowPosition(long left, long top) {
  const long ww = _window ? long(_window->frame().width) : 0;
  const long wh = _window ? long(_window->frame().height) : 0;
  const Point probe{left == -1 ? 100.0 : double(left), top == -1 ? 100.0 : double(top)};
  Rect f, v;
  for (const Screen& screen : Application::shared().screens()) {
    const Rect& r = screen.frame;
    if (probe.x >= r.x && probe.x < r.x + r.width && probe.y >= r.y && probe.y < r.y + r.height) {
      f = r, v = screen.visibleFrame;
      break;
    }
  }
  const long sw = long(f.width), sh = long(f.height);
  if (left == -1) left = long((sw / 2 - ww / 2) + f.x);
  if (top == -1) top = long((sh / 2 - wh / 2) + f.y);
  if (left > f.x + double(sw - ww)) left = long(double(sw - ww) + f.x);
  if (top > f.y + double(sh - wh)) top = long(double(sh - wh) + f.y);
  const long visLeft = long(v.x), visRight = long(v.x + v.width);
  const long visTop = long(f.height - (v.y + v.height)), visBottom = long(f.height - v.y);
  if (left + ww > visRight) left = visRight - ww;
  if (top + wh > visBottom) top = visBottom - wh;
  left = std::max(left, visLeft);
  top = std::max(top, visTop);
  if (!_window) return;
  _window->setFrame({-1, -1, _window->frame().width, _window->frame().height});
  _window->setFrameTopLeftPoint({double(left), double(long(f.height - double(top)))});
}

void DynamicCocoaWindow_Ryx_Tavrel::setResizingMask(DWLayoutIterator position) {
  DWLayoutObject& o = *position;
  const unsigned mask = resizingMaskOf(o);
  auto viewAt = [&](long key) { return dynamic_cast<View*>(control(key)); };
  switch (o.type()) {
    case DWLOTypeHBox:
    case DWLOTypeVBox:
      if (position.number_of_children() == 0) return;
      if (o.features() & DWLOBoxBordered) {
        if (View* box = viewAt(o.objectID())) {
          box->setAutoresizingMask(mask);
          box->setAutoresizesSubviews(true);
        }
      }
      for (auto child = position.begin(); child != position.end(); ++child)
        setResizingMask(DWLayoutIterator(child));
      return;
    case DWLOTypeTabControl: {
      if (position.number_of_children() == 0) return;
      auto* tabs = dynamic_cast<TabView*>(control(o.objectID()));
      long page = 0;
      for (auto child = position.begin(); child != position.end(); ++child, ++page) {
        if (tabs && page < tabs->numberOfTabViewItems()) tabs->selectTabViewItemAtIndex(page);
        if (auto* item = dynamic_cast<TabViewItem*>(control(child->objectID())); item && item->view()) {
          item->view()->setAutoresizingMask(resizingMaskOf(*child));
          item->view()->setAutoresizesSubviews(true);
        }
        for (auto grandchild = child.begin(); grandchild != child.end(); ++grandchild)
          setResizingMask(DWLayoutIterator(grandchild));
      }
      if (tabs) {
        // A value beyond the pages shows the first, as creation does.
        const long index = std::max(o.value(), 1) - 1;
        tabs->selectTabViewItemAtIndex(index < tabs->numberOfTabViewItems() ? index : 0);
        tabs->setAutoresizingMask(mask);
        tabs->setAutoresizesSubviews(true);
      }
      return;
    }
    case DWLOTypeEdit:
      if (View* v = viewAt(o.objectID() + ((o.features() & DWLOEditMultiLine) ? kMultiLineScrollOffset : 0)))
        v->setAutoresizingMask(mask);
      return;
    case DWLOTypeRadioGroup:
      if (View* v = viewAt(o.objectID() + kRadioGroupBoxOffset)) {
        v->setAutoresizingMask(mask);
        v->setAutoresizesSubviews(true);
      }
      return;
    case DWLOTypeListBox:
      if (View* v = viewAt(o.objectID() + kListBoxScrollOffset)) v->setAutoresizingMask(mask);
      return;
    default:
      if (o.type() >= DWLOTypeButton && o.type() <= DWLOTypeCameraView)
        if (View* v = viewAt(o.objectID())) v->setAutoresizingMask(mask);
      return;
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::disposeLayoutObjects(DWLayoutIterator position) {
  DWLayoutObject& o = *position;
  const long id = o.objectID();
  auto detach = [](Object* object) {
    if (auto* c = dynamic_cast<Control*>(object)) c->setTarget(nullptr), c->setAction({});
  };
  switch (o.type()) {
    case DWLOTypeButton:
    case DWLOTypeSmallButton:
    case DWLOTypeCheckBox:
    case DWLOTypeRadioButton:
      if (Object* c = control(id)) detach(c), dropControl(id);
      return;
    case DWLOTypeProgressBar:
    case DWLOTypeSeparator:
    case DWLOTypePicture:
    case DWLOTypeSlider:
    case DWLOTypeWebView:
      dropControl(id);
      return;
    case DWLOTypeLabel:
      if (Object* c = control(id)) {
        if (auto* link = dynamic_cast<HyperlinkLabel_Ryx_Tavrel*>(c); link && (o.features() & DWLOLabelHyperlink))
          link->setDelegate(nullptr);
        dropControl(id);
      }
      return;
    case DWLOTypeEdit:
      if (!(o.features() & DWLOEditMultiLine)) {
        if (auto* field = dynamic_cast<TextField*>(control(id))) field->setDelegate(nullptr);
        dropControl(id);
        return;
      } else {
        Object* scrollObject = unregisterControl(id + kMultiLineScrollOffset);
        if (!scrollObject) return;
        auto* scroll = dynamic_cast<ScrollView*>(scrollObject);
        if (Object* textObject = unregisterControl(id)) {
          if (auto* text = dynamic_cast<TextView*>(textObject)) text->setDelegate(nullptr);
          if (scroll) scroll->setDocumentView(nullptr);
          textObject->release();
        }
        if (scroll) scroll->removeFromSuperviewWithoutNeedingDisplay();
        scrollObject->release();
        return;
      }
    case DWLOTypeRadioGroup: {
      Object* boxObject = unregisterControl(id + kRadioGroupBoxOffset);
      if (!boxObject) return;
      if (Object* matrix = control(id)) detach(matrix), dropControl(id);
      if (auto* box = dynamic_cast<Box*>(boxObject)) {
        View* content = box->contentView();
        if (content) content->retain();
        box->setContentView(nullptr);
        if (content) content->release(), content->release();  // the box's hold, then ours
        box->removeFromSuperviewWithoutNeedingDisplay();
      }
      boxObject->release();
      return;
    }
    case DWLOTypeComboBox:
      if (Object* c = control(id)) {
        if (o.features() & DWLOComboEditable) {
          if (auto* combo = dynamic_cast<ComboBox*>(c)) {
            combo->setDataSource(nullptr);
            combo->setUsesDataSource(false);
            combo->setDelegate(nullptr);
          }
        }
        detach(c);
        dropControl(id);
      }
      return;
    case DWLOTypeListBox: {
      Object* scrollObject = unregisterControl(id + kListBoxScrollOffset);
      if (!scrollObject) return;
      auto* scroll = dynamic_cast<ScrollView*>(scrollObject);
      if (Object* tableObject = unregisterControl(id)) {
        if (auto* table = dynamic_cast<TableView*>(tableObject)) {
          table->setDelegate(nullptr);
          table->setDataSource(nullptr);
          table->setTarget(nullptr);
          table->setAction({});
          table->setDoubleAction({});
        }
        if (scroll) scroll->setDocumentView(nullptr);
        tableObject->release();
      }
      if (scroll) scroll->removeFromSuperviewWithoutNeedingDisplay();
      scrollObject->release();
      return;
    }
    case DWLOTypeCameraView: {
      Object* viewObject = unregisterControl(id);
      if (!viewObject) return;
      NotificationCenter::defaultCenter().removeObserver(this);
      auto* capture = dynamic_cast<CaptureView*>(viewObject);
      tearDownCamera(capture);
      if (capture) capture->removeFromSuperviewWithoutNeedingDisplay();
      viewObject->release();
      return;
    }
    case DWLOTypeHBox:
    case DWLOTypeVBox: {
      if (position.number_of_children() == 0) return;
      for (auto child = position.begin(); child != position.end(); ++child)
        disposeLayoutObjects(DWLayoutIterator(child));
      if (!(o.features() & DWLOBoxBordered)) return;
      Object* boxObject = unregisterControl(id);
      if (!boxObject) return;
      if (auto* box = dynamic_cast<Box*>(boxObject)) {
        View* content = box->contentView();
        if (content) content->retain();
        box->setContentView(nullptr);
        if (content) content->release(), content->release();
        box->removeFromSuperviewWithoutNeedingDisplay();
      }
      boxObject->release();
      return;
    }
    case DWLOTypeTabControl: {
      if (position.number_of_children() == 0) return;
      auto* tabs = dynamic_cast<TabView*>(control(id));
      if (tabs) tabs->setDelegate(nullptr);
      for (auto page = position.begin(); page != position.end(); ++page) {
        for (auto child = page.begin(); child != page.end(); ++child)
          disposeLayoutObjects(DWLayoutIterator(child));
        Object* itemObject = unregisterControl(page->objectID());
        if (!itemObject) continue;
        if (auto* item = dynamic_cast<TabViewItem*>(itemObject)) {
          if (item->tabView()) item->tabView()->removeTabViewItem(item);
          View* pageView = item->view();
          if (pageView) pageView->retain();
          item->setView(nullptr);
          if (pageView) pageView->release(), pageView->release();
        }
        itemObject->release();
      }
      if (tabs) {
        // Its entry stays in `controls` until the peer goes.
        tabs->removeFromSuperviewWithoutNeedingDisplay();
        tabs->release();
      }
      return;
    }
    default:
      return;
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::tearDownCamera(CaptureView* capture) {
  CaptureDecompressedVideoOutput* output = nullptr;
  {
    // A frame in flight either finished before this or finds the output detached.
    std::lock_guard<std::recursive_mutex> hold(_cameraLock);
    if (_cameraViewSession) _cameraViewSession->stopRunning();
    if (_cameraViewOutput) _cameraViewOutput->setDelegate(nullptr);
    if (capture) capture->setCaptureSession(nullptr), capture->setDelegate(nullptr);
    if (_cameraViewSession && _cameraViewInput) _cameraViewSession->removeInput(_cameraViewInput);
    if (_cameraViewInput && _cameraViewInput->device() && _cameraViewInput->device()->isOpen())
      _cameraViewInput->device()->close();
    output = _cameraViewOutput;
    if (output) output->retain();
  }
  // Outside the lock: a delivery that is waiting for it can finish.
  if (output) output->waitForFramesInFlight(), output->release();
  std::lock_guard<std::recursive_mutex> hold(_cameraLock);
  releaseCameraObjects();
}

void DynamicCocoaWindow_Ryx_Tavrel::releaseCameraObjects() {
  for (CaptureDevice* device : _cameraViewDevices) device->release();
  _cameraViewDevices.clear();
  if (_cameraViewSession) _cameraViewSession->release(), _cameraViewSession = nullptr;
  if (_cameraViewInput) _cameraViewInput->release(), _cameraViewInput = nullptr;
  if (_cameraViewOutput) _cameraViewOutput->release(), _cameraViewOutput = nullptr;
}

void DynamicCocoaWindow_Ryx_Tavrel::destroyWindow() {
  if (_layout && !_layout->layout().empty()) disposeLayoutObjects(_layout->layout().begin());
}

void DynamicCocoaWindow_Ryx_Tavrel::windowDidBecomeKey(Window*) {
  if (_needsEditMenu && _mainMenu) Application::shared().setMainMenu(_mainMenu);
  if (_windowShown || _windowClosing) return;
  _windowShown = true;
  if (_controller) _controller->windowShow();
  if (_isRunningModal && _showWindowPoint.x != 0 && _window) {
    _window->setFrameTopLeftPoint(_showWindowPoint);
    _showWindowPoint = Point{0, 0};
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::windowDidResignKey(Window*) { takeDownEditMenu(); }

void DynamicCocoaWindow_Ryx_Tavrel::takeDownEditMenu() {
  // Only our own menu is taken down: a menu someone else set meanwhile stays.
  Application& app = Application::shared();
  if (_needsEditMenu && _mainMenu && app.mainMenu() == _mainMenu) app.setMainMenu(_fileMakerMainMenu);
}

bool DynamicCocoaWindow_Ryx_Tavrel::windowShouldClose(Window*) {
  if (!_windowShown || _windowClosing) return true;
  if (_controller && !_controller->windowCloseBoxClick()) return false;
  _windowShown = false;
  if (_isRunningModalSession && _modalSession) {
    Application::shared().endModalSession(_modalSession);
    _modalSession = nullptr;
    _isRunningModalSession = false;
  }
  if (_isRunningModal) {
    Application::shared().stopModal();
    _isRunningModal = false;
  }
  return true;
}

void DynamicCocoaWindow_Ryx_Tavrel::setCameraViewFPSLimit(int limit) {
  _cameraViewFPSLimit = limit;
  if (limit != -1 && limit != 0) _cameraViewTimeBetweenFrames = 1000.0 / limit;
}

// ---- Data sources: the lists the controls show ----

long DynamicCocoaWindow_Ryx_Tavrel::numberOfItemsInComboBox(ComboBox* comboBox) {
  ComboBoxInfo_Ryx_Tavrel* info = comboBox ? comboBoxInfo(comboBox->tag()) : nullptr;
  if (!info) return 0;
  return long(info->autoCompletes() ? info->filteredItems().size() : info->items().size());
}

String DynamicCocoaWindow_Ryx_Tavrel::comboBoxObjectValueForItemAtIndex(ComboBox* comboBox, long index) {
  ComboBoxInfo_Ryx_Tavrel* info = comboBox ? comboBoxInfo(comboBox->tag()) : nullptr;
  if (!info) return {};
  const auto& list = info->autoCompletes() ? info->filteredItems() : info->items();
  return index >= 0 && index < long(list.size()) ? list[index] : String();
}

long DynamicCocoaWindow_Ryx_Tavrel::numberOfRowsInTableView(TableView* table) {
  if (!_layout || !table) return 0;
  bool found = false;
  const DWLayoutIterator it = _layout->findLayoutObjectWithID(int(table->tag()), &found);
  return found ? long(it->items().size()) : 0;
}

String DynamicCocoaWindow_Ryx_Tavrel::tableViewObjectValue(TableView* table, TableColumn*, long row) {
  if (!_layout || !table) return {};
  bool found = false;
  const DWLayoutIterator it = _layout->findLayoutObjectWithID(int(table->tag()), &found);
  if (!found || row < 0 || row >= long(it->items().size())) return {};
  return toAppKitString(it->items()[row]);
}


void useCocoaWindowPeers() {
  setDWWindowPeerFactory([](DynamicWindow* controller) -> std::unique_ptr<DWWindowPeer> {
    return std::unique_ptr<DWWindowPeer>(make<DynamicCocoaWindow_Ryx_Tavrel>(controller));
  });
}

namespace {
// The plug-in's windows are built on the toolkit as soon as the plug-in is loaded.
const bool cocoaWindowPeersInstalled = (useCocoaWindowPeers(), true);
}  // namespace
