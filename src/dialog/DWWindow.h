// DWWindow: the controller of one dialog window (`DynamicWindow`), the handler interface of
// its events (`DWEvents`), and the interface of the window peer that makes and drives the
// platform's window and controls (`DWWindowPeer`).
//
// The controller forwards window requests and per-object requests (by object id) to its peer
// after it has brought the layout object up to date, and receives the peer's raw control
// events through its forwarders: it stores what changed in the layout object and then calls
// the handler, which reads the new state from the layout.
//
// Peers are made by the factory set with setDWWindowPeerFactory and filed in the
// process-wide registry `DWCocoaWindows` under the controller's address; the controller keeps
// no pointer of its own to its peer. Everything runs on the main thread, except
// cameraViewNewFrame, which the peer calls on the capture thread.
//
// Usage:
//   DynamicWindow* window = new DynamicWindow();
//   window->setType(1);                      // modal dialog
//   window->setEventsHandler(this);
//   if (window->buildWindow(&layout, 0, 0, 0, 0)) window->dwShow();
//   delete window;                           // before the layout is destroyed
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "dialog/DWLayout.h"
#include "dialog/DWLayoutObject.h"

class DynamicWindow;

// The receiver of a window's events; every operation does nothing by default.
class DWEvents {
 public:
  virtual void windowShow() {}
  virtual void windowCloseBoxClick(bool* allow) { (void)allow; }
  virtual void contextualMenuClick(int id, const ucstring name, const ucstring value) {
    (void)id, (void)name, (void)value;
  }
  virtual void radioControllerChange(int id) { (void)id; }
  virtual void buttonClick(int id, bool* close) { (void)id, (void)close; }
  virtual void hyperlinkClick(int id, ucstring* url) { (void)id, (void)url; }
  virtual void editChange(int id) { (void)id; }
  virtual void editKeyPress(int id, unsigned short character, short modifiers, bool* accept) {
    (void)id, (void)character, (void)modifiers, (void)accept;
  }
  virtual void checkBoxChange(int id) { (void)id; }
  virtual void radioGroupChange(int id) { (void)id; }
  virtual void comboBoxChange(int id) { (void)id; }
  virtual void comboBoxKeyPress(int id, unsigned short character, short modifiers, bool* accept) {
    (void)id, (void)character, (void)modifiers, (void)accept;
  }
  virtual void listBoxChange(int id, int row, bool multiple) { (void)id, (void)row, (void)multiple; }
  virtual void listBoxDoubleClick(int id, int row, bool multiple) {
    (void)id, (void)row, (void)multiple;
  }
  virtual void cameraViewDevicesChanged(int id) { (void)id; }
  // Writes "base handler called" to the debug log while debug mode is on.
  virtual void cameraViewNewFrame(int id, int width, int height, unsigned char* pixels);
  virtual ~DWEvents() = default;
};

// What the controller asks of the platform's window. Every per-object call receives the
// object's position in the layout tree. Reads answer false when the control's state could
// not be read; the controller then leaves the layout object as it is.
class DWWindowPeer {
 public:
  virtual ~DWWindowPeer() = default;

  // Lays the layout out (DWLayout::layoutWindow), makes the window and its controls; the
  // window is placed at left, top when both are non-zero, else centred.
  virtual bool buildWindow(DWLayout* layout, int left, int top, int width, int height) = 0;
  // Tears the controls and the window down.
  virtual void destroyWindow() = 0;
  // Shows the window; with `modal` runs it modally and returns when the run has ended.
  virtual void showWindow(bool modal) = 0;
  virtual void hideWindow() = 0;
  // Brings the layout objects up to date with their controls.
  virtual void saveValues(DWLayoutIterator root) = 0;
  // The new content size, or a change of it.
  virtual void setWindowSize(int width, int height) = 0;
  virtual void setRelativeWindowSize(int width, int height) = 0;
  // While false, a change of the window's size leaves the controls where they are (no
  // autoresizing); true again restores it. The controller turns it off around re-placement.
  virtual void setAutoresizesControls(bool autoresizes) = 0;
  // Moves and sizes the object's control to its shown bounds (DWLayoutObject::shownLeft...).
  virtual void positionLayoutObject(DWLayoutIterator position) = 0;
  virtual void setControlEnabled(DWLayoutIterator position, bool enabled) = 0;
  virtual void setControlVisible(DWLayoutIterator position, bool visible) = 0;
  virtual void setKeyboardFocusToControl(DWLayoutIterator position) = 0;

  virtual bool isCheckBoxChecked(DWLayoutIterator position, bool* checked) = 0;
  virtual bool getRadioGroupValue(DWLayoutIterator position, int* index) = 0;
  virtual bool isRadioButtonChecked(DWLayoutIterator position, bool* checked) = 0;
  // Update the object's text and value (combo box) or value (progress bar) from the control.
  virtual bool getComboBoxValue(DWLayoutIterator position) = 0;
  virtual bool getProgressBarValue(DWLayoutIterator position) = 0;
  // The first selected row after `fromLastSelection` (-1: from the start), -1 when none.
  virtual bool getListBoxSelection(DWLayoutIterator position, int fromLastSelection, int* row) = 0;

  // Show the object's current text (items, for a multi-line edit) in its control.
  virtual void updateButtonLabel(DWLayoutIterator position) = 0;
  virtual void updateLabelText(DWLayoutIterator position) = 0;
  virtual void updateEditText(DWLayoutIterator position) = 0;
  // Copies the control's text into the object (items, for a multi-line edit).
  virtual void copyEditText(DWLayoutIterator position) = 0;
};

// Makes the peer of a controller; null when it cannot.
using DWWindowPeerFactory = std::function<std::unique_ptr<DWWindowPeer>(DynamicWindow*)>;
void setDWWindowPeerFactory(DWWindowPeerFactory factory);

// The registry of the peers of all built windows, keyed by the controller's address; null
// until the first buildWindow. Main thread only.
using DWCocoaWindowsMap = std::map<long long, std::unique_ptr<DWWindowPeer>>;
extern DWCocoaWindowsMap* DWCocoaWindows;

// For tests only: callers must not use this.
namespace DWWindowInternal {
// Makes the next creation of the registry by buildWindow fail as out of memory.
void failNextRegistryAllocation();
}  // namespace DWWindowInternal

class DynamicWindow {
 public:
  DynamicWindow();
  DynamicWindow(const DynamicWindow&) = delete;
  DynamicWindow& operator=(const DynamicWindow&) = delete;

  virtual void setBuildingWindow(bool v) { buildingWindow_ = v; }
  virtual bool buildingWindow() const { return buildingWindow_; }
  virtual void setClosingWindow(bool v) { closingWindow_ = v; }
  virtual bool closingWindow() const { return closingWindow_; }
  virtual void _setLayout(DWLayout* v) { layout_ = v; }
  virtual DWLayout* layout() const { return layout_; }
  virtual void setIsOpen(bool v) { isOpen_ = v; }
  virtual bool isOpen() const { return isOpen_; }
  virtual void setEventsHandler(DWEvents* v) { eventsHandler_ = v; }
  virtual DWEvents* eventsHandler() const { return eventsHandler_; }
  virtual void setType(int v) { type_ = v; }
  virtual int type() const { return type_; }
  virtual void setFeatures(short v) { features_ = v; }
  virtual short features() const { return features_; }
  virtual void setSuppressKeyEvents(bool v) { suppressKeyEvents_ = v; }
  virtual bool suppressKeyEvents() const { return suppressKeyEvents_; }
  // Written by the forwarders on the main thread and by cameraViewNewFrame on the capture
  // thread, hence atomic.
  virtual void setHandlingEvent(bool v) { handlingEvent_.store(v); }
  virtual bool handlingEvent() const { return handlingEvent_.load(); }
  virtual void setCameraBoxLeft(int v) { cameraBoxLeft_ = v; }
  virtual int cameraBoxLeft() const { return cameraBoxLeft_; }
  virtual void setCameraBoxTop(int v) { cameraBoxTop_ = v; }
  virtual int cameraBoxTop() const { return cameraBoxTop_; }
  virtual void setCameraBoxWidth(int v) { cameraBoxWidth_ = v; }
  virtual int cameraBoxWidth() const { return cameraBoxWidth_; }
  virtual void setCameraBoxHeight(int v) { cameraBoxHeight_ = v; }
  virtual int cameraBoxHeight() const { return cameraBoxHeight_; }
  // destroyWindow; neither the layout nor the handler is deleted.
  virtual ~DynamicWindow();

  // ---- Life cycle and window ----

  // Makes, files and builds the peer; false (with a debug line) when one exists already, the
  // layout is null, the registry or the peer cannot be made, or the peer cannot build the
  // window.
  bool buildWindow(DWLayout* layout, int left, int top, int width, int height);
  void destroyWindow();
  // For type 1 returns when the modal run has ended.
  void dwShow();
  void dwClose();
  void setWindowSize(int width, int height, bool relative);
  // Around re-placement: the controls are not autoresized between the two.
  void resizePrepare();
  void resizeComplete();
  void positionLayoutObject(DWLayoutIterator position);

  // ---- Per-object operations ----

  void enableLayoutObject(int id);
  void disableLayoutObject(int id);
  int getLayoutObjectValue(int id);
  void updateFocus(int id);
  void collapseBox(int id);
  void expandBox(int id);
  void updateButtonLabel(int id, const ucstring text);
  void updateLabelText(int id, const ucstring text);
  void copyEditText(int id, ucstring* out);
  void updateEditText(int id, const ucstring text);

  // ---- Forwarders, called by the peer ----

  void windowShow();
  bool windowCloseBoxClick();
  void buttonClick(int id);
  void hyperlinkClick(int id);
  void editExit(int id, const ucstring text);
  void editExit(int id, const ucstringlist lines);
  void contextualMenuClick(int id, const ucstring name, const ucstring value);
  void checkBoxClick(int id, bool checked);
  void radioGroupClick(int id, int index);
  void radioButtonClick(int id);
  void comboBoxChange(int id, const ucstring text);
  void comboBoxChange(int id, int index);
  void listBoxChange(int id, int row, bool multiple);
  void listBoxDoubleClick(int id, int row, bool multiple);
  void editKeyPress(int id, unsigned short character, short modifiers, bool* accept);
  void comboBoxKeyPress(int id, unsigned short character, short modifiers, bool* accept);
  void cameraViewDevicesChanged(int id);
  void cameraViewNewFrame(int id, int width, int height, unsigned char* pixels);

 private:
  DWWindowPeer* peer() const;       // with the debug line when there is none
  DWWindowPeer* quietPeer() const;  // without it
  DWLayoutIterator find(int id, bool* found) const;
  template <class Call>
  void handle(Call call);

  bool buildingWindow_ = false;
  bool closingWindow_ = false;
  DWLayout* layout_ = nullptr;
  bool isOpen_ = false;
  DWEvents* eventsHandler_ = nullptr;
  int type_ = 0;
  short features_ = 0;
  bool suppressKeyEvents_ = false;
  std::atomic<bool> handlingEvent_{false};
  int cameraBoxLeft_ = 0;
  int cameraBoxTop_ = 0;
  int cameraBoxWidth_ = 0;
  int cameraBoxHeight_ = 0;
};
