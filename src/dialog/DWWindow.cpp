#include "dialog/DWWindow.h"

#include <new>
#include <utility>

#include "core/log/DebugLog.h"
#include "core/system/MacHelpers.h"
#include "core/text/StringUtilities.h"

DWCocoaWindowsMap* DWCocoaWindows = nullptr;

namespace {

DWWindowPeerFactory& peerFactory() {
  static DWWindowPeerFactory factory;
  return factory;
}

long long keyOf(const DynamicWindow* window) {
  return static_cast<long long>(reinterpret_cast<std::uintptr_t>(window));
}

bool registryAllocationFails = false;  // once, for tests

// The controller's operations live beside the platform's back end.
void log(unsigned line, const char* message) {
  if (debugMode()) debugOutput("_CommonEx/GUI/DW_Window_Mac", line, message, 0);
}

}  // namespace

void setDWWindowPeerFactory(DWWindowPeerFactory factory) { peerFactory() = std::move(factory); }

namespace DWWindowInternal {
void failNextRegistryAllocation() { registryAllocationFails = true; }
}  // namespace DWWindowInternal

void DWEvents::cameraViewNewFrame(int, int, int, unsigned char*) {
  if (debugMode()) debugOutput("_CommonEx/GUI/DW_Window", __LINE__, "base handler called", 0);
}

DynamicWindow::DynamicWindow() = default;

DynamicWindow::~DynamicWindow() { destroyWindow(); }

DWWindowPeer* DynamicWindow::peer() const {
  if (!DWCocoaWindows) {
    log(__LINE__, "DWCocoaWindows has not been allocated.");
    return nullptr;
  }
  DWWindowPeer* found = quietPeer();
  if (!found) log(__LINE__, "Cocoa Window is not allocated.");
  return found;
}

DWWindowPeer* DynamicWindow::quietPeer() const {
  if (!DWCocoaWindows) return nullptr;
  const auto entry = DWCocoaWindows->find(keyOf(this));
  return entry == DWCocoaWindows->end() ? nullptr : entry->second.get();
}

DWLayoutIterator DynamicWindow::find(int id, bool* found) const {
  *found = false;
  if (!layout()) return DWLayoutIterator();
  return layout()->findLayoutObjectWithID(id, found);
}

template <class Call>
void DynamicWindow::handle(Call call) {
  setHandlingEvent(true);
  if (eventsHandler()) call(eventsHandler());
  setHandlingEvent(false);
}

// ---- Life cycle and window ----

bool DynamicWindow::buildWindow(DWLayout* layout, int left, int top, int width, int height) {
  if (!DWCocoaWindows) {
    try {
      if (std::exchange(registryAllocationFails, false)) throw std::bad_alloc();
      DWCocoaWindows = new DWCocoaWindowsMap;
    } catch (const std::bad_alloc&) {
      log(__LINE__, "Could not allocate memory for DWCocoaWindows.");
      return false;
    }
  }
  if (DWCocoaWindows->count(keyOf(this)) != 0) {
    log(__LINE__, "buildWindow called, but cocoaWindow is not nil ... already built??");
    return false;
  }
  if (!layout) {
    log(__LINE__, "buildWindow called with a NULL layout.");
    return false;
  }
  _setLayout(layout);
  setBuildingWindow(true);
  std::unique_ptr<DWWindowPeer> made = peerFactory() ? peerFactory()(this) : nullptr;
  if (!made) {
    log(__LINE__, "Could not allocate memory for new Cocoa Window");
    setBuildingWindow(false);
    return false;
  }
  DWWindowPeer* peer = made.get();
  (*DWCocoaWindows)[keyOf(this)] = std::move(made);
  const bool built = peer->buildWindow(layout, left, top, width, height);
  if (!built) DWCocoaWindows->erase(keyOf(this));
  setBuildingWindow(false);
  return built;
}

void DynamicWindow::destroyWindow() {
  DWWindowPeer* p = peer();
  if (!p) return;
  p->destroyWindow();
  DWCocoaWindows->erase(keyOf(this));
}

void DynamicWindow::dwShow() {
  DWWindowPeer* p = peer();
  if (!p) return;
  p->showWindow(type() == 1);
  // The modal run may have ended with the window destroyed by a handler.
  if (type() == 1 && layout() && !layout()->layout().empty() && (p = quietPeer()) != nullptr)
    p->saveValues(layout()->layout().begin());
}

void DynamicWindow::dwClose() {
  DWWindowPeer* p = peer();
  if (!p) return;
  p->hideWindow();
  if (layout() && !layout()->layout().empty()) p->saveValues(layout()->layout().begin());
}

void DynamicWindow::setWindowSize(int width, int height, bool relative) {
  DWWindowPeer* p = peer();
  if (!p) return;
  if (relative)
    p->setRelativeWindowSize(width, height);
  else
    p->setWindowSize(width, height);
}

// The hooks are no requests of the owner's: without a peer they pass quietly.
void DynamicWindow::resizePrepare() {
  if (DWWindowPeer* p = quietPeer()) p->setAutoresizesControls(false);
}

void DynamicWindow::resizeComplete() {
  if (DWWindowPeer* p = quietPeer()) p->setAutoresizesControls(true);
}

void DynamicWindow::positionLayoutObject(DWLayoutIterator position) {
  if (DWWindowPeer* p = peer()) p->positionLayoutObject(position);
}

// ---- Per-object operations ----

void DynamicWindow::enableLayoutObject(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->enabled()) return;
  it->setEnabled(true);
  if (DWWindowPeer* p = peer()) p->setControlEnabled(it, true);
}

void DynamicWindow::disableLayoutObject(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || !it->enabled()) return;
  it->setEnabled(false);
  if (DWWindowPeer* p = peer()) p->setControlEnabled(it, false);
}

int DynamicWindow::getLayoutObjectValue(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found) return 0;
  DWWindowPeer* p = peer();
  // Without a control to read, the layout object keeps the value it holds.
  if (!p) return it->value();
  int read = it->value();
  bool ok = true;
  switch (it->type()) {
    case DWLOTypeCheckBox:
    case DWLOTypeRadioButton: {
      bool checked = false;
      ok = it->type() == DWLOTypeCheckBox ? p->isCheckBoxChecked(it, &checked)
                                          : p->isRadioButtonChecked(it, &checked);
      read = checked ? 1 : 0;
      break;
    }
    case DWLOTypeRadioGroup:
      ok = p->getRadioGroupValue(it, &read);
      break;
    case DWLOTypeComboBox:
      ok = p->getComboBoxValue(it);
      read = it->value();
      break;
    case DWLOTypeListBox:
      ok = p->getListBoxSelection(it, -1, &read);
      break;
    case DWLOTypeProgressBar:
      ok = p->getProgressBarValue(it);
      read = it->value();
      break;
    default:
      break;
  }
  if (!ok) return it->value();
  it->setValue(read);
  return read;
}

void DynamicWindow::updateFocus(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found) return;
  if (DWWindowPeer* p = peer()) p->setKeyboardFocusToControl(it);
}

namespace {
// The controls of every object below `box`: hidden while it is collapsed (a box without a
// border has no control of its own that would hide them), each shown as its own flag says
// when it is expanded again. A collapsed box below keeps its own objects hidden; a tab
// control's pages go with the tab control's own control.
void showDescendants(DWWindowPeer* peer, DWLayoutIterator box, bool show) {
  for (auto* child = box.node->first_child; child; child = child->next_sibling) {
    const DWLayoutIterator it(child);
    peer->setControlVisible(it, show && it->visible());
    if (!it->collapsed() && it->type() != DWLOTypeTabControl) showDescendants(peer, it, show);
  }
}
}  // namespace

void DynamicWindow::collapseBox(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || !it->isBox() || it->collapsed()) return;
  DWWindowPeer* p = peer();
  if (!p) return;
  if (it->isBorderedBox()) {
    it->setVisible(false);
    p->setControlVisible(it, false);
  }
  showDescendants(p, it, false);
  layout()->collapseBox(id, this);
}

void DynamicWindow::expandBox(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || !it->isBox() || !it->collapsed()) return;
  DWWindowPeer* p = peer();
  if (!p) return;
  layout()->expandBox(id, this);
  showDescendants(p, it, true);
  if (it->isBorderedBox()) {
    it->setVisible(true);
    p->setControlVisible(it, true);
  }
}

void DynamicWindow::updateButtonLabel(int id, const ucstring text) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || (it->type() != DWLOTypeButton && it->type() != DWLOTypeSmallButton) ||
      it->text() == text)
    return;
  it->mutableText() = text;
  if (DWWindowPeer* p = peer()) p->updateButtonLabel(it);
}

void DynamicWindow::updateLabelText(int id, const ucstring text) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeLabel || it->text() == text) return;
  it->mutableText() = text;
  if (DWWindowPeer* p = peer()) p->updateLabelText(it);
}

void DynamicWindow::copyEditText(int id, ucstring* out) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeEdit) return;
  DWWindowPeer* p = peer();
  if (!p) return;
  p->copyEditText(it);
  if (!out) return;
  if (it->features() & DWLOEditMultiLine)
    *out = stringlistJoinWithLineEnding(it->items(), StringLineEndingTypeCR);
  else
    *out = it->text();
}

void DynamicWindow::updateEditText(int id, const ucstring text) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeEdit) return;
  if (it->features() & DWLOEditMultiLine) {
    it->mutableItems().clear();
    stringlistAppendLines(&it->mutableItems(), text);
  } else {
    it->mutableText() = text;
  }
  if (DWWindowPeer* p = peer()) p->updateEditText(it);
}

// ---- Forwarders ----

void DynamicWindow::windowShow() {
  handle([](DWEvents* h) { h->windowShow(); });
}

bool DynamicWindow::windowCloseBoxClick() {
  if (closingWindow()) return true;
  bool allow = true;
  handle([&](DWEvents* h) { h->windowCloseBoxClick(&allow); });
  return allow;
}

void DynamicWindow::buttonClick(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || (it->type() != DWLOTypeButton && it->type() != DWLOTypeSmallButton)) return;
  bool close = (it->features() & DWLOButtonCloses) != 0;
  handle([&](DWEvents* h) { h->buttonClick(id, &close); });
  if (close) dwClose();
}

void DynamicWindow::hyperlinkClick(int id) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeLabel || !(it->features() & DWLOLabelHyperlink)) return;
  ucstring url = it->text();
  handle([&](DWEvents* h) { h->hyperlinkClick(id, &url); });
  if (!url.empty()) sendURLToBrowser(url);
}

void DynamicWindow::editExit(int id, const ucstring text) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeEdit || (it->features() & DWLOEditMultiLine) ||
      it->text() == text)
    return;
  it->mutableText() = text;
  handle([&](DWEvents* h) { h->editChange(id); });
}

void DynamicWindow::editExit(int id, const ucstringlist lines) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeEdit || !(it->features() & DWLOEditMultiLine) ||
      it->items() == lines)
    return;
  it->mutableItems() = lines;
  handle([&](DWEvents* h) { h->editChange(id); });
}

void DynamicWindow::contextualMenuClick(int id, const ucstring name, const ucstring value) {
  handle([&](DWEvents* h) { h->contextualMenuClick(id, name, value); });
}

void DynamicWindow::checkBoxClick(int id, bool checked) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeCheckBox) return;
  it->setValue(checked ? 1 : 0);
  handle([&](DWEvents* h) { h->checkBoxChange(id); });
}

void DynamicWindow::radioGroupClick(int id, int index) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeRadioGroup) return;
  it->setValue(index);
  handle([&](DWEvents* h) { h->radioGroupChange(id); });
}

void DynamicWindow::radioButtonClick(int id) {
  bool found = false;
  const DWLayoutIterator button = find(id, &found);
  if (!found || button->type() != DWLOTypeRadioButton || button->associateID() == 0) return;
  const int controllerID = button->associateID();
  const DWLayoutIterator controller = find(controllerID, &found);
  if (!found || controller->type() != DWLOTypeRadioController) return;
  const int index = static_cast<int>(stringlistIndexOfString(
      controller->items(), ucstringFromUTF8String(stringFromInteger(button->objectID())), false));
  if (index == controller->value()) return;
  controller->setValue(index);
  handle([&](DWEvents* h) { h->radioControllerChange(controllerID); });
}

void DynamicWindow::comboBoxChange(int id, const ucstring text) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeComboBox) return;
  it->mutableText() = text;
  it->setValue(static_cast<int>(stringlistIndexOfString(it->items(), text, false)));
  handle([&](DWEvents* h) { h->comboBoxChange(id); });
}

void DynamicWindow::comboBoxChange(int id, int index) {
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeComboBox) return;
  it->setValue(index);
  if (index < static_cast<int>(it->items().size()))
    it->mutableText() = index < 0 ? ucstring() : it->items()[static_cast<std::size_t>(index)];
  handle([&](DWEvents* h) { h->comboBoxChange(id); });
}

void DynamicWindow::listBoxChange(int id, int row, bool multiple) {
  if (!eventsHandler()) return;
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeListBox) return;
  handle([&](DWEvents* h) { h->listBoxChange(id, row, multiple); });
}

void DynamicWindow::listBoxDoubleClick(int id, int row, bool multiple) {
  if (!eventsHandler()) return;
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeListBox) return;
  handle([&](DWEvents* h) { h->listBoxDoubleClick(id, row, multiple); });
}

void DynamicWindow::editKeyPress(int id, unsigned short character, short modifiers, bool* accept) {
  bool flag = accept ? *accept : true;
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (found && it->type() == DWLOTypeEdit)
    handle([&](DWEvents* h) { h->editKeyPress(id, character, modifiers, &flag); });
  if (accept) *accept = flag;
}

void DynamicWindow::comboBoxKeyPress(int id, unsigned short character, short modifiers,
                                     bool* accept) {
  bool flag = accept ? *accept : true;
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (found && it->type() == DWLOTypeComboBox)
    handle([&](DWEvents* h) { h->comboBoxKeyPress(id, character, modifiers, &flag); });
  if (accept) *accept = flag;
}

void DynamicWindow::cameraViewDevicesChanged(int id) {
  if (!eventsHandler()) return;
  bool found = false;
  const DWLayoutIterator it = find(id, &found);
  if (!found || it->type() != DWLOTypeCameraView) return;
  handle([&](DWEvents* h) { h->cameraViewDevicesChanged(id); });
}

void DynamicWindow::cameraViewNewFrame(int id, int width, int height, unsigned char* pixels) {
  if (!layout()) return;
  handle([&](DWEvents* h) { h->cameraViewNewFrame(id, width, height, pixels); });
}
