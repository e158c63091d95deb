// A window peer for the controller's tests: it records every call as a line of text
// ("positionLayoutObject 5", "setRelativeWindowSize 0,-50"), answers reads from settable
// values, and can refuse to build or to read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialog/DWWindow.h"

// Holds both the answers a test sets and the record it checks afterwards. Peers keep only a
// pointer to it, so it must outlive each peer, including the "released" line written on
// destruction.
struct FakePeerScript {
  std::vector<std::string> calls;
  bool buildAnswer = true;
  // Makes the value reads return false; the call is still recorded first.
  bool readsFail = false;
  bool checked = true;
  // One number answers the radio group, combo box, progress bar and list box reads alike.
  int index = 2;
  int peersMade = 0;
  bool autoresizing = true;
  // The autoresizing state at each window-size change.
  std::vector<bool> autoresizingAtResize;
};

class FakePeer : public DWWindowPeer {
 public:
  explicit FakePeer(FakePeerScript* script) : s_(script) {}
  // Recorded apart from "destroyWindow", so a test can tell closing the window from deleting the
  // peer, and check their order.
  ~FakePeer() override { s_->calls.push_back("released"); }

  bool buildWindow(DWLayout* layout, int l, int t, int w, int h) override {
    record("buildWindow " + std::to_string(l) + "," + std::to_string(t) + "," +
           std::to_string(w) + "," + std::to_string(h));
    // A refused build is still recorded but leaves the layout unpositioned.
    if (s_->buildAnswer) layout->layoutWindow();
    return s_->buildAnswer;
  }
  void destroyWindow() override { record("destroyWindow"); }
  void showWindow(bool modal) override { record(modal ? "showWindow modal" : "showWindow"); }
  void hideWindow() override { record("hideWindow"); }
  void saveValues(DWLayoutIterator root) override { record("saveValues", root); }
  void setWindowSize(int w, int h) override {
    // Both size setters append here, one entry per size change in call order: autoresizing off,
    // resize, autoresizing on, resize gives {false, true}.
    s_->autoresizingAtResize.push_back(s_->autoresizing);
    record("setWindowSize " + std::to_string(w) + "," + std::to_string(h));
  }
  void setRelativeWindowSize(int w, int h) override {
    s_->autoresizingAtResize.push_back(s_->autoresizing);
    record("setRelativeWindowSize " + std::to_string(w) + "," + std::to_string(h));
  }
  void setAutoresizesControls(bool on) override {
    s_->autoresizing = on;
    record(on ? "autoresizing on" : "autoresizing off");
  }
  void positionLayoutObject(DWLayoutIterator p) override { record("positionLayoutObject", p); }
  void setControlEnabled(DWLayoutIterator p, bool on) override {
    record(on ? "enable" : "disable", p);
  }
  void setControlVisible(DWLayoutIterator p, bool on) override { record(on ? "show" : "hide", p); }
  void setKeyboardFocusToControl(DWLayoutIterator p) override { record("focus", p); }
  bool isCheckBoxChecked(DWLayoutIterator p, bool* checked) override {
    // The output is written even when the read fails, so a caller that ignores the return value
    // would pick up the scripted one.
    record("isCheckBoxChecked", p);
    *checked = s_->checked;
    return !s_->readsFail;
  }
  bool getRadioGroupValue(DWLayoutIterator p, int* index) override {
    record("getRadioGroupValue", p);
    *index = s_->index;
    return !s_->readsFail;
  }
  bool isRadioButtonChecked(DWLayoutIterator p, bool* checked) override {
    record("isRadioButtonChecked", p);
    *checked = s_->checked;
    return !s_->readsFail;
  }
  bool getComboBoxValue(DWLayoutIterator p) override {
    record("getComboBoxValue", p);
    // Here the result goes into the layout object itself, and a failed read leaves its old value
    // in place.
    if (!s_->readsFail) p->setValue(s_->index);
    return !s_->readsFail;
  }
  bool getProgressBarValue(DWLayoutIterator p) override {
    record("getProgressBarValue", p);
    if (!s_->readsFail) p->setValue(s_->index);
    return !s_->readsFail;
  }
  bool getListBoxSelection(DWLayoutIterator p, int from, int* row) override {
    // The starting row comes before the object ID: from 0 on object 7 gives "getListBoxSelection
    // from 0 7". It does not affect the row returned.
    record("getListBoxSelection from " + std::to_string(from), p);
    *row = s_->index;
    return !s_->readsFail;
  }
  void updateButtonLabel(DWLayoutIterator p) override { record("updateButtonLabel", p); }
  void updateLabelText(DWLayoutIterator p) override { record("updateLabelText", p); }
  void updateEditText(DWLayoutIterator p) override { record("updateEditText", p); }
  void copyEditText(DWLayoutIterator p) override {
    record("copyEditText", p);
    // Fixed contents replace whatever the object held, so a test can recognise a copy by items
    // "a", "b" and text "c".
    p->mutableItems() = {ucstring(1, u'a'), ucstring(1, u'b')};
    p->mutableText() = ucstring(1, u'c');
  }

 private:
  void record(const std::string& call) { s_->calls.push_back(call); }
  // Dereferences the iterator for its ID, so it must point at a real object.
  void record(const std::string& call, DWLayoutIterator p) {
    s_->calls.push_back(call + " " + std::to_string(p->objectID()));
  }
  FakePeerScript* s_;
};

// Installs a factory of fake peers for the scope.
class FakePeerFactory {
 public:
  explicit FakePeerFactory(FakePeerScript* script) {
    // Captures the script pointer, not this object, so peers remain usable after the factory goes.
    // Successive peers append to the same call list.
    setDWWindowPeerFactory([script](DynamicWindow*) -> std::unique_ptr<DWWindowPeer> {
      ++script->peersMade;
      return std::make_unique<FakePeer>(script);
    });
  }
  // Clears the factory instead of restoring an earlier one, so scopes should not be nested.
  ~FakePeerFactory() { setDWWindowPeerFactory(nullptr); }
};
