// The configuration dialog's layout, measured in the pinned control font: its objects and
// ids, and a sensible window - every object inside its frame and the window, no siblings
// overlapping, the description wrapped at its maximum width - with the plug-in's logo sized
// from the bundle and without a bundle.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <vector>

#include "core/fileref_fixture.h"
#include "dialog/ConfigurationDialogLayout.h"
#include "dialog/dialog_fixture.h"
#include "frame/CertificateExport.h"
#include "mac/Bundle.h"

namespace {

void expectSensible(DWLayout& layout) {
  const DWLayoutTree& t = layout.layout();
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (!it->visible()) continue;
    const Rect r = windowRect(it);
    EXPECT_GE(r.left, 0) << it->objectID();
    EXPECT_GE(r.top, 0) << it->objectID();
    EXPECT_LE(r.right(), layout.width()) << it->objectID();
    EXPECT_LE(r.bottom(), layout.height()) << it->objectID();
    if (it.node->parent) {
      const Rect p = windowRect(DWLayoutIterator(it.node->parent));
      EXPECT_TRUE(r.left >= p.left && r.top >= p.top && r.right() <= p.right() &&
                  r.bottom() <= p.bottom())
          << it->objectID() << " lies outside its parent " << it.node->parent->data.objectID();
    }
    if (it->type() == DWLOTypeTabControl) continue;  // its pages share one place
    for (auto* a = it.node->first_child; a; a = a->next_sibling)
      for (auto* b = a->next_sibling; b; b = b->next_sibling)
        EXPECT_FALSE(overlap(windowRect(DWLayoutIterator(a)), windowRect(DWLayoutIterator(b))))
            << a->data.objectID() << " overlaps " << b->data.objectID();
  }
}

TEST(ConfigurationLayout, ObjectsIdsAndSettings) {
  DWLayout layout;
  ConfigurationDialogSettings settings;
  settings.tabToOpen = 2;
  settings.addHelp = false;
  buildConfigurationDialogLayout(&layout, settings);
  std::vector<int> ids;
  for (auto it = layout.layout().begin(); it != layout.layout().end(); ++it)
    ids.push_back(it->objectID());
  EXPECT_EQ(ids, (std::vector<int>{700, 701, 702, 703, 203, 704, 705, 706, 707, 708, 709, 710,
                                   711, 712, 713, 714, 715, 716, 717, 719, 720, 101, 100}));
  bool found = false;
  EXPECT_EQ(layout.findLayoutObjectWithID(701, &found)->value(), 2);
  EXPECT_EQ(layout.findLayoutObjectWithID(203, &found)->value(), 0);
  EXPECT_EQ(layout.findLayoutObjectWithID(100, &found)->features(), 5);
  EXPECT_EQ(layout.findLayoutObjectWithID(101, &found)->features(), 6);
  EXPECT_EQ(layout.findLayoutObjectWithID(706, &found)->features(), 0);  // a fill in an HBox
  EXPECT_EQ(layout.findLayoutObjectWithID(708, &found)->features(), DWLOVertical);
  EXPECT_EQ(show(layout.title()), "Ryx Tavrel - A FileMaker Pro Plug-in");
  EXPECT_TRUE(layout.resizableRight() && layout.resizableDown() && layout.liveResize());

  settings.withDebugTab = true;
  settings.debugMode = false;
  settings.debugLogFolder = uc(u"/Users/user/Logs");
  buildConfigurationDialogLayout(&layout, settings);
  EXPECT_TRUE(layout.findLayoutObjectWithID(723, &found)->isBox());
  EXPECT_EQ(layout.findLayoutObjectWithID(724, &found)->type(), DWLOTypeFill);
  EXPECT_FALSE(layout.findLayoutObjectWithID(205, &found)->enabled());
  EXPECT_EQ(show(layout.findLayoutObjectWithID(206, &found)->text()), "/Users/user/Logs");
  EXPECT_EQ(layout.findLayoutObjectWithID(719, &found)->type(), DWLOTypeVBox);
}

// The machine holds the plug-in's bundle with its logo among the resources.
class ConfigurationLayoutWindow : public FileRefMachine {
 protected:
  const std::string kBundle = "/Library/Test.fmplugin";
  const std::string kLogo = kBundle + "/Contents/Resources/Plugin_Logo.png";
  void SetUp() override {
    FileRefMachine::SetUp();
    makeFolder(kBundle + "/Contents/Resources");
    std::filesystem::copy_file(RYX_LOGO_FILE, host(kLogo));
    setDWTextMeasurer(nullptr);  // the pinned font
  }
  void TearDown() override {
    clearBundlesForTesting();
    FileRefMachine::TearDown();
  }
  // The logo's own pixel size, read from its file.
  static void logoSize(int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, RYX_LOGO_FILE), 0);
    *width = int(image.width);
    *height = int(image.height);
    png_image_free(&image);
  }
};

TEST_F(ConfigurationLayoutWindow, LaysOutToASensibleWindow) {
  for (bool withBundle : {true, false}) {
    int logoWidth = 0, logoHeight = 0;
    clearBundlesForTesting();
    if (withBundle) {
      setBundleForTesting(u8(pluginBundleIdentifier()), kBundle);
      logoSize(&logoWidth, &logoHeight);
      ASSERT_GT(logoWidth, 0);
    }
    for (bool debugTab : {false, true}) {
      DWLayout layout;
      ConfigurationDialogSettings settings;
      settings.withDebugTab = debugTab;
      settings.debugLogFolder = uc(u"/Users/user/Library/Logs/Ryx Tavrel");
      buildConfigurationDialogLayout(&layout, settings);
      layout.layoutWindow();
      SCOPED_TRACE(std::string(debugTab ? "with the Debug tab" : "without the Debug tab") +
                   (withBundle ? ", with the logo" : ", without a bundle"));
      bool found = false;
      const auto logo = layout.findLayoutObjectWithID(713, &found);
      EXPECT_EQ(logo->width(), logoWidth);
      EXPECT_EQ(logo->height(), logoHeight);
      expectSensible(layout);
      const auto description = layout.findLayoutObjectWithID(709, &found);
      EXPECT_LE(description->width(), 225);
      EXPECT_GE(description->height(), 3 * 15);  // wrapped onto several lines
      const auto ok = layout.findLayoutObjectWithID(100, &found);
      const auto cancel = layout.findLayoutObjectWithID(101, &found);
      // The buttons sit at the bottom right, inside the margins, OK last.
      EXPECT_EQ(windowRect(ok).right(), layout.width() - 20);
      EXPECT_EQ(windowRect(ok).bottom(), layout.height() - 20);
      EXPECT_EQ(windowRect(cancel).right() + 12, windowRect(ok).left);
      if (debugTab) {
        EXPECT_GE(layout.findLayoutObjectWithID(206, &found)->width(), 300);
      }
    }
  }
}

}  // namespace
