// A fixture for the window peer's tests: a fresh toolkit application, peers made by the Cocoa
// factory, no injected failures, and a check that every test leaves no toolkit object behind.
// Layouts are built by hand; `add` makes an object of any type with its features, items and
// value under a parent. The machine is laid out in a temporary folder (bundles live there),
// and the debug log can be captured through its system-log copy.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "appkit/Capture.h"
#include "appkit/Window.h"
#include "core/log/DebugLog.h"
#include "core/fileref_fixture.h"
#include "mac/SystemLog.h"
#include "dialog/DWLayout.h"
#include "dialog/DWWindow.h"
#include "dialog/DynamicCocoaWindow_Ryx_Tavrel.h"

class CocoaPeerTest : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    appkit::Application::shared().resetForTesting();
    appkit::clearAllocationFailures();
    useCocoaWindowPeers();
    baseline_ = appkit::liveObjectCount();
  }
  void TearDown() override {
    windows_.clear();
    appkit::clearAllocationFailures();
    appkit::Application::shared().resetForTesting();
    appkit::setCaptureDevicesForTesting({});
    EXPECT_EQ(appkit::liveObjectCount(), baseline_) << "toolkit objects left behind";
    setDebugMode(DebugModeTypeOff, u""_uc, u""_uc, u""_uc);
    setExtraDebugInfo(false);
    setUseSystemLog(false);
    setDebugLogFolderName(u""_uc);
    cleanupDebugVarsCache();
    destroyDebugLock();
    setSystemLogCaptureForTesting(false);
    FileRefMachine::TearDown();
  }

  // Debug mode on (with extra information when `extra`), its lines captured.
  static void startDebugCapture(bool extra = true) {
    setSystemLogCaptureForTesting(true);
    setUseSystemLog(true);
    setDebugMode(DebugModeTypeOn, u"Ryx Tavrel"_uc, u"1.0"_uc, u"1.0"_uc);
    setExtraDebugInfo(extra);
    setSystemLogCaptureForTesting(true);  // forgets the header lines
  }
  // The captured lines that contain `text`.
  static long loggedCount(const std::string& text) {
    long count = 0;
    for (const auto& message : capturedSystemLogForTesting())
      if (message.text.find(text) != std::string::npos) ++count;
    return count;
  }
  static long loggedLines() { return long(capturedSystemLogForTesting().size()); }

  // A new layout whose root is a VBox with id 1.
  DWLayout& newLayout() {
    layouts_.push_back(std::make_unique<DWLayout>());
    root_ = layouts_.back()->setupLayout(1, true);
    return *layouts_.back();
  }
  DWLayoutIterator root() const { return root_; }

  // An object of `type` under `parent` (the root when not given).
  DWLayoutIterator add(DWLOType type, int id, const ucstring& text = {}, short features = 0,
                       const ucstringlist& items = {}, int value = 0, DWLayoutIterator parent = {}) {
    DWLayout& layout = *layouts_.back();
    DWLayoutIterator it = layout.addButton(parent.node ? parent : root_, id, text);
    it->setType(type);
    it->_setFeatures(features);
    it->mutableItems() = items;
    it->_setValue(value);
    return it;
  }

  // Builds the last layout in a new window of `type`; null when the build fails.
  DynamicCocoaWindow_Ryx_Tavrel* build(int type = 1, short features = 0, int left = 0, int top = 0) {
    auto window = std::make_unique<DynamicWindow>();
    window->setType(type);
    window->setFeatures(features);
    const bool built = window->buildWindow(layouts_.back().get(), left, top, 0, 0);
    DynamicWindow* controller = window.get();
    windows_.push_back(std::move(window));
    if (!built) return nullptr;
    return peerOf(controller);
  }
  DynamicWindow* lastController() const { return windows_.back().get(); }
  static DynamicCocoaWindow_Ryx_Tavrel* peerOf(DynamicWindow* controller) {
    if (!DWCocoaWindows) return nullptr;
    auto it = DWCocoaWindows->find(static_cast<long long>(reinterpret_cast<std::uintptr_t>(controller)));
    return it == DWCocoaWindows->end() ? nullptr
                                       : dynamic_cast<DynamicCocoaWindow_Ryx_Tavrel*>(it->second.get());
  }

  long baseline_ = 0;
  std::vector<std::unique_ptr<DWLayout>> layouts_;
  std::vector<std::unique_ptr<DynamicWindow>> windows_;  // deleted before the layouts
  DWLayoutIterator root_;
};
