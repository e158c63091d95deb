// The window peer's operations on a built window (showing, running, placing, sizing) and on
// the control of one layout object (state, bounds, texts, values, combo-box and list-box lists).
#include <algorithm>
#include <cmath>

#include "core/text/StringList.h"
#include "core/text/StringUtilities.h"
#include "dialog/DynamicCocoaWindow_Ryx_Tavrel.h"

using namespace appkit;

namespace {

long whole(double v) { return long(std::trunc(v)); }

void refresh(Object* object) {
  if (auto* view = dynamic_cast<View*>(object)) view->setNeedsDisplay(true);
}

bool isMultiLine(const DWLayoutObject& o) { return (o.features() & DWLOEditMultiLine) != 0; }

// How far a control's frame reaches beyond its layout rectangle, and under which key it sits.
struct Placement {
  long key;
  double dx, dy;
};

bool placementOf(const DWLayoutObject& o, Placement* p) {
  const long id = o.objectID();
  switch (o.type()) {
    case DWLOTypeButton: *p = {id, 6, 6}; return true;
    case DWLOTypeSmallButton: *p = {id, 2, 2}; return true;
    case DWLOTypeTabControl: *p = {id, 6, 6}; return true;
    case DWLOTypeEdit:
      *p = isMultiLine(o) ? Placement{id + DynamicCocoaWindow_Ryx_Tavrel::kMultiLineScrollOffset, 0, 0}
                          : Placement{id, 0, 2};
      return true;
    case DWLOTypeComboBox:
      *p = (o.features() & DWLOComboEditable) ? Placement{id, 0, 2} : Placement{id, 3, 3};
      return true;
    case DWLOTypeRadioGroup: *p = {id + DynamicCocoaWindow_Ryx_Tavrel::kRadioGroupBoxOffset, 0, 0}; return true;
    case DWLOTypeListBox: *p = {id + DynamicCocoaWindow_Ryx_Tavrel::kListBoxScrollOffset, 0, 0}; return true;
    case DWLOTypeHBox:
    case DWLOTypeVBox:
      if (!o.isBorderedBox()) return false;
      *p = {id, 0, 0};
      return true;
    default:
      if (o.type() <= DWLOTypeNone || o.type() > DWLOTypeCameraView) return false;
      *p = {id, 0, 0};
      return true;
  }
}

}  // namespace

// ---- Window operations ----

void DynamicCocoaWindow_Ryx_Tavrel::setRadioButtons(DWLayoutIterator position) {
  const DWLayoutObject& o = *position;
  const ucstringlist& items = o.items();
  if (items.empty()) return;
  const bool inRange = o.value() >= 0 && o.value() < int(items.size());
  const long chosen = stringToInteger(inRange ? items[o.value()] : ucstring());
  for (const ucstring& item : items) {
    const long id = stringToInteger(item);
    if (auto* button = dynamic_cast<Button*>(control(id))) button->setState(id == chosen ? kOnState : kOffState);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::showWindow(bool modal) {
  _isRunningModal = false;
  _windowShown = false;
  _windowClosing = false;
  if (_needsEditMenu) {
    // Shown again while our own menu is the application's, the host's menu stays the one kept.
    Menu* current = Application::shared().mainMenu();
    if (current != _mainMenu) setFileMakerMainMenu(current);
  }
  if (!_window) return;
  if (modal) {
    _isRunningModal = true;
    Application::shared().runModalForWindow(_window);
    // hideWindow and the close box end the run and clear the flag. A run ended otherwise (aborted
    // from outside the dialog) leaves a window that nothing will close, still key and showing our
    // menu: it is closed as Cancel closes it.
    if (_isRunningModal) {
      _isRunningModal = false;
      hideWindow();
    }
  } else {
    _window->makeKeyAndOrderFront(this);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::hideWindow() {
  _windowClosing = true;
  endModalSession();
  if (_isRunningModal) {
    Application::shared().abortModal();
    _isRunningModal = false;
  }
  if (_window) _window->close();
  // Closed while another window was key, it resigned nothing: our menu goes all the same.
  takeDownEditMenu();
  _windowShown = false;
}

void DynamicCocoaWindow_Ryx_Tavrel::beginModalSession() {
  if (_isRunningModal || _isRunningModalSession || !_window) return;
  _modalSession = Application::shared().beginModalSession(_window);
  _isRunningModalSession = _modalSession != nullptr;
}

void DynamicCocoaWindow_Ryx_Tavrel::runModalSession() {
  if (_isRunningModalSession && _modalSession) Application::shared().runModalSession(_modalSession);
}

void DynamicCocoaWindow_Ryx_Tavrel::endModalSession() {
  // An ended session is gone: the handle is dropped so that nothing hands it on again.
  if (_isRunningModalSession && _modalSession) Application::shared().endModalSession(_modalSession);
  if (_isRunningModalSession) _modalSession = nullptr;
  _isRunningModalSession = false;
}

void DynamicCocoaWindow_Ryx_Tavrel::setWindowTitle(const String& title) {
  if (_window) _window->setTitle(title);
}

long DynamicCocoaWindow_Ryx_Tavrel::getWindowPositionLeft() const { return _window ? whole(_window->frame().x) : 0; }

long DynamicCocoaWindow_Ryx_Tavrel::getWindowPositionTop() const {
  if (!_window) return 0;
  const Rect& frame = _window->frame();
  double screenHeight = 0;
  for (const Screen& screen : Application::shared().screens()) {
    const Rect& r = screen.frame;
    if (frame.x >= r.x && frame.x < r.x + r.width && frame.y >= r.y && frame.y < r.y + r.height) {
      screenHeight = r.height;
      break;
    }
  }
  if (screenHeight == 0 && !Application::shared().screens().empty())
    screenHeight = Application::shared().screens().front().frame.height;
  return whole(screenHeight - (frame.y + frame.height));
}

long DynamicCocoaWindow_Ryx_Tavrel::getWindowWidth() const { return _window ? whole(_window->frame().width) : 0; }

long DynamicCocoaWindow_Ryx_Tavrel::getWindowHeight() const { return _window ? whole(_window->frame().height) : 0; }

namespace {

// Gives the window the content size `size` with its top edge where it was, and makes that
// size the smallest (and, where the layout does not stretch, the largest) the user can reach.
void resizeContent(Window* window, DWLayout* layout, Size size) {
  const Rect content = window->contentRect();
  const Rect& frame = window->frame();
  const double growth = size.height - content.height;
  window->setFrame({frame.x, frame.y - growth, size.width, size.height + window->titleBarHeight()});
  window->setContentMinSize(size);
  const bool right = layout && layout->resizableRight(), down = layout && layout->resizableDown();
  window->setContentMaxSize({right ? 2000 : size.width, down ? 2000 : size.height});
}

}  // namespace

void DynamicCocoaWindow_Ryx_Tavrel::setWindowSize(int width, int height) {
  if (!_window) return;
  const Rect content = _window->contentRect();
  resizeContent(_window, _layout, {width > 0 ? double(width) : content.width, height > 0 ? double(height) : content.height});
}

void DynamicCocoaWindow_Ryx_Tavrel::setRelativeWindowSize(int width, int height) {
  if (!_window) return;
  const Rect content = _window->contentRect();
  resizeContent(_window, _layout, {content.width + width, content.height + height});
}

void DynamicCocoaWindow_Ryx_Tavrel::setAutoresizesControls(bool autoresizes) {
  if (_view) _view->setAutoresizesSubviews(autoresizes);
}

void DynamicCocoaWindow_Ryx_Tavrel::saveValues(DWLayoutIterator) {}

// ---- Control operations ----

void DynamicCocoaWindow_Ryx_Tavrel::setControlEnabled(DWLayoutIterator position, bool enabled) {
  Object* c = control(position->objectID());
  if (auto* tabs = dynamic_cast<CustomTabView_Ryx_Tavrel*>(c)) {
    tabs->setEnabled(enabled);
    if (enabled) keepDisabledControlsDisabled(position);
  } else if (auto* item = dynamic_cast<CustomTabViewItem_Ryx_Tavrel*>(c)) {
    item->setEnabled(enabled);
    if (enabled) keepDisabledControlsDisabled(position);
  } else if (auto* ctl = dynamic_cast<Control*>(c)) {
    ctl->setEnabled(enabled);
  }
  refresh(c);
}

void DynamicCocoaWindow_Ryx_Tavrel::keepDisabledControlsDisabled(DWLayoutIterator position) {
  for (auto child = position.begin(); child != position.end(); ++child) {
    Object* c = child->enabled() ? nullptr : control(child->objectID());
    if (auto* tabs = dynamic_cast<CustomTabView_Ryx_Tavrel*>(c)) {
      tabs->setEnabled(false);  // everything on its pages with it
      continue;
    }
    if (auto* ctl = dynamic_cast<Control*>(c)) {
      ctl->setEnabled(false);
      ctl->setNeedsDisplay(true);
    }
    keepDisabledControlsDisabled(DWLayoutIterator(child));
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::setControlVisible(DWLayoutIterator position, bool visible) {
  auto* view = dynamic_cast<View*>(control(position->objectID()));
  if (!view) return;
  view->setHidden(!visible);
  view->setNeedsDisplay(true);
}

void DynamicCocoaWindow_Ryx_Tavrel::setKeyboardFocusToControl(DWLayoutIterator position) {
  auto* responder = dynamic_cast<Responder*>(control(position->objectID()));
  if (responder && _window) _window->makeFirstResponder(responder);
}

void DynamicCocoaWindow_Ryx_Tavrel::positionLayoutObject(DWLayoutIterator position) {
  const DWLayoutObject& o = *position;
  if (o.isBox() && (o.features() & DWLOBoxTabPage)) {
    // A page fills its tab view's content area, wherever the tab control went.
    auto* item = dynamic_cast<TabViewItem*>(control(o.objectID()));
    if (item && item->view() && item->tabView()) item->view()->setFrame(item->tabView()->contentRect());
    return;
  }
  Placement p;
  if (!placementOf(o, &p)) return;
  auto* view = dynamic_cast<View*>(control(p.key));
  if (!view) return;
  const Rect rect{double(o.shownLeft()), double(o.shownTop()), double(o.shownWidth()), double(o.shownHeight())};
  view->setFrame(insetRect(rect, -p.dx, -p.dy));
}

bool DynamicCocoaWindow_Ryx_Tavrel::getLayoutObjectBounds(DWLayoutIterator position, Rect* bounds,
                                                          bool convertingToGlobal) {
  if (!bounds) return false;
  *bounds = Rect{};
  const DWLayoutObject& o = *position;
  if (o.isBox() && !o.isBorderedBox()) return false;
  Placement p;
  if (!placementOf(o, &p)) return false;
  // A radio group reports its matrix, inside the box.
  if (o.type() == DWLOTypeRadioGroup) p.key = o.objectID();
  auto* view = dynamic_cast<View*>(control(p.key));
  if (!view) return false;
  *bounds = insetRect(view->frame(), p.dx, p.dy);
  if (convertingToGlobal && view->window()) {
    const Rect inContent = insetRect(frameInAncestorFromTop(view, nullptr), p.dx, p.dy);
    const Rect content = view->window()->contentRect();
    bounds->x = content.x + inContent.x;
    bounds->y = content.y + content.height - inContent.y - inContent.height;
  }
  return false;
}

void DynamicCocoaWindow_Ryx_Tavrel::showTab(long page, DWLayoutIterator tabControl) {
  auto* tabs = dynamic_cast<TabView*>(control(tabControl->objectID()));
  if (!tabs || page < 1 || page > tabs->numberOfTabViewItems()) return;
  tabs->selectTabViewItemAtIndex(page - 1);
}

void DynamicCocoaWindow_Ryx_Tavrel::updateButtonLabel(DWLayoutIterator position) {
  if (auto* button = dynamic_cast<Button*>(control(position->objectID()))) {
    button->setTitle(toAppKitString(position->text()));
    refresh(button);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::updateLabelText(DWLayoutIterator position) {
  if (auto* label = dynamic_cast<TextField*>(control(position->objectID()))) {
    label->setStringValue(toAppKitString(position->text()));
    refresh(label);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::copyEditText(DWLayoutIterator position) {
  DWLayoutObject& o = *position;
  Object* c = control(o.objectID());
  if (isMultiLine(o)) {
    auto* view = dynamic_cast<TextView*>(c);
    if (!view) return;
    o.mutableItems().clear();
    stringlistAppendLines(&o.mutableItems(), fromAppKitString(view->string()));
  } else if (auto* field = dynamic_cast<TextField*>(c)) {
    o.mutableText() = fromAppKitString(field->stringValue());
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::updateEditText(DWLayoutIterator position) {
  const DWLayoutObject& o = *position;
  Object* c = control(o.objectID());
  if (isMultiLine(o)) {
    if (auto* view = dynamic_cast<TextView*>(c))
      view->setString(toAppKitString(stringlistJoinWithLineEnding(o.items(), StringLineEndingTypeCR)));
  } else if (auto* field = dynamic_cast<TextField*>(c)) {
    field->setStringValue(toAppKitString(o.text()));
  }
  refresh(c);
}

void DynamicCocoaWindow_Ryx_Tavrel::insertTextInEdit(const String& text, DWLayoutIterator position) {
  const DWLayoutObject& o = *position;
  Object* c = control(o.objectID());
  if (!c) return;
  if (isMultiLine(o)) {
    if (auto* view = dynamic_cast<TextView*>(c)) view->insertText(text);
  } else if (auto* field = dynamic_cast<TextField*>(c); field && _window && _window->editedField() == field) {
    _window->insertText(text);
  }
  copyEditText(position);
  refresh(c);
}

void DynamicCocoaWindow_Ryx_Tavrel::clearEditText(DWLayoutIterator position) {
  Object* c = control(position->objectID());
  if (isMultiLine(*position)) {
    if (auto* view = dynamic_cast<TextView*>(c)) view->setString(u"");
  } else if (auto* field = dynamic_cast<TextField*>(c)) {
    field->setStringValue(u"");
  }
  refresh(c);
}

bool DynamicCocoaWindow_Ryx_Tavrel::isCheckBoxChecked(DWLayoutIterator position, bool* checked) {
  auto* button = dynamic_cast<Button*>(control(position->objectID()));
  if (!button) return false;
  if (checked) *checked = button->state() == kOnState;
  return true;
}

bool DynamicCocoaWindow_Ryx_Tavrel::isRadioButtonChecked(DWLayoutIterator position, bool* checked) {
  return isCheckBoxChecked(position, checked);
}

void DynamicCocoaWindow_Ryx_Tavrel::updateCheckBoxChecked(DWLayoutIterator position) {
  if (auto* button = dynamic_cast<Button*>(control(position->objectID())))
    button->setState(position->value() != 0 ? kOnState : kOffState);
}

bool DynamicCocoaWindow_Ryx_Tavrel::getRadioGroupValue(DWLayoutIterator position, int* index) {
  auto* matrix = dynamic_cast<Matrix*>(control(position->objectID()));
  if (!matrix) return false;
  if (index) *index = int(matrix->selectedRow());
  return true;
}

long DynamicCocoaWindow_Ryx_Tavrel::getRadioGroupValue(DWLayoutIterator position) {
  int index = -1;
  return getRadioGroupValue(position, &index) ? index : -1;
}

void DynamicCocoaWindow_Ryx_Tavrel::updateRadioGroupValue(DWLayoutIterator position) {
  auto* matrix = dynamic_cast<Matrix*>(control(position->objectID()));
  const long row = position->value();
  if (matrix && row >= -1 && row < matrix->numberOfRows()) matrix->selectCellAtRow(row, 0);
}

bool DynamicCocoaWindow_Ryx_Tavrel::getProgressBarValue(DWLayoutIterator position) {
  auto* bar = dynamic_cast<ProgressIndicator*>(control(position->objectID()));
  if (!bar) return false;
  position->setValue(bar->isIndeterminate() ? 0 : int(std::trunc(bar->doubleValue())));
  return true;
}

void DynamicCocoaWindow_Ryx_Tavrel::setProgressBarValue(DWLayoutIterator position) {
  auto* bar = dynamic_cast<ProgressIndicator*>(control(position->objectID()));
  if (!bar) return;
  if (position->value() < 0) {
    bar->setDoubleValue(0);
    bar->setIndeterminate(true);
    bar->startAnimation(nullptr);
  } else {
    bar->stopAnimation(nullptr);
    bar->setIndeterminate(false);
    bar->setDoubleValue(position->value());
  }
  refresh(bar);
}

void DynamicCocoaWindow_Ryx_Tavrel::updateWebViewURL(DWLayoutIterator position) {
  if (auto* web = dynamic_cast<WebView*>(control(position->objectID())))
    web->setMainFrameURL(toAppKitString(position->text()));
}

void DynamicCocoaWindow_Ryx_Tavrel::updateWebViewContent(DWLayoutIterator position) {
  auto* web = dynamic_cast<WebView*>(control(position->objectID()));
  if (!web) return;
  if (stringlistIsBlank(position->items()))
    web->setMainFrameURL(u"about:blank");
  else
    web->loadHTMLString(toAppKitString(stringlistJoinWithLineEnding(position->items(), StringLineEndingTypeCR)), u"");
}

void DynamicCocoaWindow_Ryx_Tavrel::printWebView(DWLayoutIterator position) {
  if (auto* web = dynamic_cast<WebView*>(control(position->objectID()))) web->printDocument();
}

// ---- Combo box and list box operations ----

void DynamicCocoaWindow_Ryx_Tavrel::copyComboBoxText(DWLayoutIterator position) {
  Object* c = control(position->objectID());
  if (auto* combo = dynamic_cast<ComboBox*>(c)) position->mutableText() = fromAppKitString(combo->stringValue());
  else if (auto* popUp = dynamic_cast<PopUpButton*>(c)) position->mutableText() = fromAppKitString(popUp->titleOfSelectedItem());
}

bool DynamicCocoaWindow_Ryx_Tavrel::getComboBoxValue(DWLayoutIterator position) {
  DWLayoutObject& o = *position;
  Object* c = control(o.objectID());
  if (auto* combo = dynamic_cast<ComboBox*>(c)) {
    o.mutableText() = fromAppKitString(combo->stringValue());
    o.setValue(int(stringlistIndexOfString(o.items(), o.text(), false)));
    return true;
  }
  if (auto* popUp = dynamic_cast<PopUpButton*>(c)) {
    const long i = popUp->indexOfSelectedItem();
    o.setValue(int(i));
    o.mutableText() = i >= 0 && i < long(o.items().size()) ? o.items()[i] : ucstring();
    return true;
  }
  return false;
}

void DynamicCocoaWindow_Ryx_Tavrel::updateComboBoxText(DWLayoutIterator position) {
  if (auto* combo = dynamic_cast<ComboBox*>(control(position->objectID()))) {
    combo->setStringValue(toAppKitString(position->text()));
    refresh(combo);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::updateComboBoxSelection(DWLayoutIterator position) {
  const DWLayoutObject& o = *position;
  Object* c = control(o.objectID());
  if (auto* combo = dynamic_cast<ComboBox*>(c)) {
    const ucstringlist& items = o.items();
    if (!o.text().empty())
      combo->setStringValue(toAppKitString(o.text()));
    else if (o.value() >= 0 && o.value() < int(items.size()))
      combo->setStringValue(toAppKitString(items[o.value()]));
    refresh(combo);
  } else if (auto* popUp = dynamic_cast<PopUpButton*>(c)) {
    if (o.value() >= -1 && o.value() < popUp->numberOfItems()) popUp->selectItemAtIndex(o.value());
    refresh(popUp);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::clearComboBox(DWLayoutIterator position) {
  const long id = position->objectID();
  Object* c = control(id);
  if (auto* combo = dynamic_cast<ComboBox*>(c)) {
    ComboBoxInfo_Ryx_Tavrel* info = comboBoxInfo(id);
    if (!info) return;
    combo->setStringValue(u"");
    info->items().clear();
    info->reset();
    combo->reloadData();
    refresh(combo);
  } else if (auto* popUp = dynamic_cast<PopUpButton*>(c)) {
    popUp->removeAllItems();
    refresh(popUp);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::addTextToComboBox(const String& text, DWLayoutIterator position) {
  addItemsToComboBox({fromAppKitString(text)}, position);
}

void DynamicCocoaWindow_Ryx_Tavrel::addItemsToComboBox(const ucstringlist& items, DWLayoutIterator position) {
  const long id = position->objectID();
  Object* c = control(id);
  if (auto* combo = dynamic_cast<ComboBox*>(c)) {
    ComboBoxInfo_Ryx_Tavrel* info = comboBoxInfo(id);
    if (!info) return;
    for (const ucstring& item : items) info->items().push_back(toAppKitString(item));
    info->reset();
    combo->reloadData();
    refresh(combo);
  } else if (auto* popUp = dynamic_cast<PopUpButton*>(c)) {
    for (const ucstring& item : items) popUp->addItemWithTitle(toAppKitString(item));
    refresh(popUp);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::removeItemFromComboBox(long index, DWLayoutIterator position) {
  const long id = position->objectID();
  Object* c = control(id);
  if (auto* combo = dynamic_cast<ComboBox*>(c)) {
    ComboBoxInfo_Ryx_Tavrel* info = comboBoxInfo(id);
    if (!info || index < 0 || index >= long(info->items().size())) return;
    info->items().erase(info->items().begin() + index);
    info->reset();
    combo->reloadData();
    refresh(combo);
  } else if (auto* popUp = dynamic_cast<PopUpButton*>(c)) {
    if (index < 0 || index >= popUp->numberOfItems()) return;
    popUp->removeItemAtIndex(index);
    refresh(popUp);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::reloadListBox(DWLayoutIterator position) {
  if (auto* table = dynamic_cast<TableView*>(control(position->objectID()))) table->reloadData();
}

long DynamicCocoaWindow_Ryx_Tavrel::getListBoxSelectedItemCount(DWLayoutIterator position) {
  auto* table = dynamic_cast<TableView*>(control(position->objectID()));
  return table ? long(table->selectedRows().size()) : 0;
}

ucstringlist DynamicCocoaWindow_Ryx_Tavrel::getListBoxSelectedItems(DWLayoutIterator position) {
  ucstringlist out;
  auto* table = dynamic_cast<TableView*>(control(position->objectID()));
  if (!table) return out;
  const ucstringlist& items = position->items();
  for (long row : table->selectedRows()) out.push_back(row < long(items.size()) ? items[row] : ucstring());
  return out;
}

long DynamicCocoaWindow_Ryx_Tavrel::getListBoxSelection(DWLayoutIterator position, long last) {
  auto* table = dynamic_cast<TableView*>(control(position->objectID()));
  if (!table) return -1;
  for (long row : table->selectedRows())
    if (last == -1 || row > last) return row;
  return -1;
}

bool DynamicCocoaWindow_Ryx_Tavrel::getListBoxSelection(DWLayoutIterator position, int fromLastSelection, int* row) {
  if (!dynamic_cast<TableView*>(control(position->objectID()))) return false;
  const long found = getListBoxSelection(position, long(fromLastSelection));
  if (row) *row = int(found);
  return true;
}

void DynamicCocoaWindow_Ryx_Tavrel::setListBoxSelection(DWLayoutIterator position) {
  auto* table = dynamic_cast<TableView*>(control(position->objectID()));
  if (!table) return;
  const long value = position->value();
  if (value < 0) table->deselectAll(nullptr);
  else if (value < table->numberOfRows()) table->selectRows({value});
}

void DynamicCocoaWindow_Ryx_Tavrel::removeSelectedItemsFromListBox(DWLayoutIterator position) {
  auto* table = dynamic_cast<TableView*>(control(position->objectID()));
  if (!table || table->selectedRows().empty()) return;
  ucstringlist& items = position->mutableItems();
  std::vector<long> rows = table->selectedRows();
  std::sort(rows.rbegin(), rows.rend());
  for (long row : rows)
    if (row >= 0 && row < long(items.size())) items.erase(items.begin() + row);
  table->reloadData();
}
