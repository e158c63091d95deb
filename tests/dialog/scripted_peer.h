// A recording peer (fake_peer.h) whose modal runs play a test's steps: each modal showWindow
// tells the controller that the window is shown and then runs the next step with the
// controller, which clicks, checks and types through the controller's forwarders as the
// real peer does. A modal run without a step ends at once, as a cancelled window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fake_peer.h"

struct ModalScript : FakePeerScript {
  std::vector<std::function<void(DynamicWindow*)>> steps;
  int modalRuns = 0;
  int failingBuilds = 0;  // the next builds refused
};

class ScriptedPeer : public FakePeer {
 public:
  ScriptedPeer(ModalScript* script, DynamicWindow* controller)
      : FakePeer(script), script_(script), controller_(controller) {}
  bool buildWindow(DWLayout* layout, int l, int t, int w, int h) override {
    if (script_->failingBuilds > 0) {
      --script_->failingBuilds;
      script_->calls.push_back("buildWindow refused");
      return false;
    }
    return FakePeer::buildWindow(layout, l, t, w, h);
  }
  void showWindow(bool modal) override {
    FakePeer::showWindow(modal);
    if (!modal) return;
    const int run = script_->modalRuns++;
    controller_->windowShow();
    if (run < static_cast<int>(script_->steps.size()) && script_->steps[run])
      script_->steps[run](controller_);
  }

 private:
  ModalScript* script_;
  DynamicWindow* controller_;
};

// Installs a factory of scripted peers for the scope.
class ScriptedPeerFactory {
 public:
  explicit ScriptedPeerFactory(ModalScript* script) {
    setDWWindowPeerFactory([script](DynamicWindow* controller) -> std::unique_ptr<DWWindowPeer> {
      ++script->peersMade;
      return std::make_unique<ScriptedPeer>(script, controller);
    });
  }
  ~ScriptedPeerFactory() { setDWWindowPeerFactory(nullptr); }
};

// The ids of `box`'s children, in order; buttons as "id:features".
inline std::string describeChildren(DWLayoutIterator box) {
  std::string text;
  for (auto* child = box.node->first_child; child; child = child->next_sibling) {
    if (!text.empty()) text += ' ';
    text += std::to_string(child->data.objectID());
    if (child->data.type() == DWLOTypeButton) text += ':' + std::to_string(child->data.features());
  }
  return text;
}

inline ucstring uc16(const char16_t* text) { return ucstring(reinterpret_cast<const unichar*>(text)); }
