// Pictures of dialogs for a person to look at: the configuration dialog (each tab selected in
// turn) and a window with one control of each type, drawn into <build>/pictures. A smoke test:
// each picture is written at the window's pixel size. Only the focus ring is looked for in the
// pixels: round the focused control, or the scroll view that frames it, and nowhere else.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "appkit/render/WindowRenderer.h"
#include "cocoa_support.h"
#include "core/text/StringList.h"
#include "dialog/ConfigurationDialogLayout.h"
#include "dialog/DWMessageDialog.h"
#include "dialog/DWTextMeasurerFreeType.h"
#include "frame/CertificateExport.h"
#include "mac/Bundle.h"
#include "support/pictures.h"

using namespace appkit;

namespace {

class DialogPictures : public CocoaPeerTest {
 protected:
  void SetUp() override {
    CocoaPeerTest::SetUp();
    makeFolder("/Library/Test.fmplugin/Contents/Resources");
    std::filesystem::copy_file(RYX_LOGO_FILE, host("/Library/Test.fmplugin/Contents/Resources/Plugin_Logo.png"));
    setBundleForTesting(u8(pluginBundleIdentifier()), "/Library/Test.fmplugin");
    std::filesystem::create_directories(RYX_PICTURES_DIR);
  }
  void TearDown() override {
    clearBundlesForTesting();
    CocoaPeerTest::TearDown();
  }

  // Draws the window of `peer` into `name` and checks the picture's size.
  static void draw(DynamicCocoaWindow_Ryx_Tavrel* peer, const std::string& name) {
    ASSERT_NE(peer, nullptr);
    const std::string path = std::string(RYX_PICTURES_DIR) + "/" + name;
    ASSERT_EQ(renderWindowToPNG(*peer->window(), path), "");
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(picture), std::lround(peer->window()->frame().width));
    EXPECT_EQ(cairo_image_surface_get_height(picture), std::lround(peer->window()->frame().height));
    cairo_surface_destroy(picture);
  }
};

TEST_F(DialogPictures, TheConfigurationDialogWithEachTabSelected) {
  for (int tab : {1, 2, 3}) {
    DWLayout& layout = newLayout();
    ConfigurationDialogSettings settings;
    settings.tabToOpen = tab;
    settings.withDebugTab = true;
    settings.debugMode = true;
    settings.debugLogFolder = u"/Users/user/Desktop/Ryx Tavrel Debug Logs"_uc;
    buildConfigurationDialogLayout(&layout, settings);
    auto* peer = build(1);
    draw(peer, "configuration_dialog_tab" + std::to_string(tab) + ".png");
    auto* tabs = dynamic_cast<TabView*>(peer->window()->contentView()->subviews().empty()
                                            ? nullptr
                                            : peer->window()->contentView()->subviews()[0]);
    if (tabs) {
      EXPECT_EQ(tabs->indexOfSelectedTabViewItem(), tab - 1);
    }
  }
}

TEST_F(DialogPictures, AWindowWithOneControlOfEachType) {
  setCaptureDevicesForTesting({{u"camera"}});
  DWLayout& layout = newLayout();
  layout.mutableTitle() = u"Every control"_uc;
  DWLayoutIterator columns = add(DWLOTypeHBox, 2);
  DWLayoutIterator left = add(DWLOTypeVBox, 3, {}, 0, {}, 0, columns);
  DWLayoutIterator right = add(DWLOTypeVBox, 4, {}, 0, {}, 0, columns);
  add(DWLOTypeLabel, 10, u"A label that the layout wraps where it is too long for its column"_uc, 0, {}, 0, left)
      ->setMaxWidth(220);
  add(DWLOTypeLabel, 11, u"A hyperlink"_uc, 0x01, {}, 0, left);
  add(DWLOTypeEdit, 12, u"Single line"_uc, 0x08, {}, 0, left);
  add(DWLOTypeEdit, 13, u"secret"_uc, 0x02, {}, 0, left);
  DWLayoutIterator multi = add(DWLOTypeEdit, 14, {}, 0x11, {u"First line"_uc, u"Second line"_uc}, 0, left);
  multi->setMinHeight(50);
  add(DWLOTypeCheckBox, 15, u"Check box"_uc, 0, {}, 1, left);
  add(DWLOTypeRadioGroup, 16, u"Radio group"_uc, 0, {u"One"_uc, u"Two"_uc, u"Three"_uc}, 1, left);
  add(DWLOTypeRadioController, 17, {}, 0, {u"18"_uc, u"19"_uc}, 0, left);
  add(DWLOTypeRadioButton, 18, u"Radio A"_uc, 0, {}, 0, left)->setAssociateID(17);
  add(DWLOTypeRadioButton, 19, u"Radio B"_uc, 0, {}, 0, left)->setAssociateID(17);
  add(DWLOTypeComboBox, 20, {}, 0, {u"Pop-up"_uc, u"Other"_uc}, 0, right);
  add(DWLOTypeComboBox, 21, u"Combo"_uc, 0x01, {u"Combo"_uc, u"Box"_uc}, 0, right);
  DWLayoutIterator list = add(DWLOTypeListBox, 22, {}, 0, {u"Row one"_uc, u"Row two"_uc, u"Row three"_uc}, 0, right);
  list->setMinHeight(60);
  add(DWLOTypeProgressBar, 23, {}, 0, {}, 60, right);
  add(DWLOTypeSeparator, 24, {}, 0, {}, 0, right);
  DWLayoutIterator slider = add(DWLOTypeSlider, 25, {}, 0, {}, 30, right);
  slider->_setMaxValue(100);
  DWLayoutIterator picture = add(DWLOTypePicture, 26, u"Plugin_Logo.png"_uc, 0x01, {}, 0, right);
  (void)picture;
  DWLayoutIterator web = add(DWLOTypeWebView, 27, {}, 0, {u"<b>Web</b> view"_uc}, 0, right);
  web->setMinHeight(40), web->setMinWidth(150);
  DWLayoutIterator camera = add(DWLOTypeCameraView, 28, {}, 0, {}, 0, right);
  camera->setMinHeight(40), camera->setMinWidth(150);
  DWLayoutIterator box = add(DWLOTypeHBox, 29, u"Bordered box"_uc, 0x01);
  DWLayoutIterator tabs = add(DWLOTypeTabControl, 30, {}, 0, {}, 2, box);
  DWLayoutIterator page1 = add(DWLOTypeVBox, 31, u"Hidden page"_uc, 0x02, {}, 0, tabs);
  add(DWLOTypeButton, 32, u"Not drawn"_uc, 0, {}, 0, page1);
  DWLayoutIterator page2 = add(DWLOTypeVBox, 33, u"Shown page"_uc, 0x02, {}, 0, tabs);
  add(DWLOTypeSmallButton, 34, u"Small"_uc, 0, {}, 0, page2);
  add(DWLOTypeButton, 35, u"OK"_uc, 0x01);
  auto* peer = build(0);
  draw(peer, "every_control.png");
  for (int id : {10, 11, 12, 13, 14, 15, 16, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 34, 35})
    EXPECT_NE(peer->control(id), nullptr) << id;
  setCaptureDevicesForTesting({});
}

TEST_F(DialogPictures, TheFocusedControlIsRingedInThePicture) {
  const long kEdit = 12, kMultiLine = 14, kList = 22;
  const long outer[] = {kEdit, kMultiLine + 200000, kList + 300000};
  auto makeWindow = [this] {
    newLayout();
    add(DWLOTypeEdit, kEdit, u"Single line"_uc);
    add(DWLOTypeEdit, kMultiLine, {}, 0x01, {u"First line"_uc, u"Second line"_uc})->setMinHeight(50);
    add(DWLOTypeListBox, kList, {}, 0, {u"Row one"_uc, u"Row two"_uc})->setMinHeight(50);
    auto* peer = build(0);
    if (peer) peer->window()->makeKeyWindow();
    return peer;
  };
  auto picture = [](DynamicCocoaWindow_Ryx_Tavrel* peer, const std::string& name) {
    const std::string path = std::string(RYX_PICTURES_DIR) + "/" + name;
    EXPECT_EQ(renderWindowToPNG(*peer->window(), path), "");
    return PictureFile(path);
  };
  DynamicCocoaWindow_Ryx_Tavrel* peer = makeWindow();
  ASSERT_NE(peer, nullptr);
  const PictureFile unfocused = picture(peer, "focus_none.png");
  ASSERT_TRUE(unfocused.loaded());

  const struct Case {
    const char* name;
    long focus;        // the control given the focus
    bool ringOff;      // the scroll views show no focus ring
    bool resignKey;    // the window stops being key after a picture with the focus
    long ringed;       // the key of the view with a ring round it; 0: none
  } cases[] = {
      {"single-line edit", kEdit, false, false, kEdit},
      {"multi-line edit", kMultiLine, false, false, kMultiLine + 200000},
      {"list box", kList, false, false, kList + 300000},
      {"multi-line edit, its scroll view without a ring", kMultiLine, true, false, 0},
      {"multi-line edit, the window no longer key", kMultiLine, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windows_.clear();
    peer = makeWindow();
    ASSERT_NE(peer, nullptr);
    if (c.ringOff)
      for (long key : {kMultiLine + 200000, kList + 300000})
        dynamic_cast<FocusScrollView_Ryx_Tavrel*>(peer->control(key))->setShowsFocusRing(false);
    ASSERT_TRUE(peer->window()->makeFirstResponder(dynamic_cast<Responder*>(peer->control(c.focus))));
    if (c.resignKey) {
      picture(peer, "focus_before_resigning.png");
      peer->window()->orderOut(nullptr);
    }
    const PictureFile focused = picture(peer, "focus_" + std::to_string(c.focus) + ".png");
    ASSERT_TRUE(focused.loaded());
    for (long key : outer) {
      auto* view = dynamic_cast<View*>(peer->control(key));
      ASSERT_NE(view, nullptr);
      const Rect f = frameInAncestorFromTop(view, nullptr);
      const int changed = differingAround(unfocused, focused, int(f.x), int(f.y + peer->window()->titleBarHeight()),
                                          int(f.width), int(f.height), 3);
      if (key == c.ringed) {
        EXPECT_GT(changed, int(f.width + f.height) * 3) << key;  // most of the band
      } else {
        EXPECT_EQ(changed, 0) << key;
      }
    }
  }
}

// Wrapped text keeps every line: a label whose first line makes it exactly as wide as its
// maximum, and with a maximum a unit narrower and a unit wider; and messages whose widest line,
// wrapped at the message dialog's limit of 400, makes the label 400 wide, a unit less, and a
// unit and two more (their last word then no longer fits the room the label draws in). Each label shows all the lines its text field lays out at its width, and in the
// picture its last line has ink.
TEST_F(DialogPictures, WrappedLabelsAndMessagesShowEveryLine) {
  const ucstring label = u"A label that the layout wraps where it is too long for its column"_uc;
  DWTextMeasurerFreeType measurer;
  ASSERT_TRUE(measurer.loaded());
  int lineWidth = 220, height = 0;
  ASSERT_TRUE(measurer.measure(label, 220, &lineWidth, &height));
  struct Case {
    std::string name;
    ucstring text;
    int maxWidth;  // 0: the message dialog's own limit
    int widest;    // the widest line of the text wrapped at 400, for messages
  };
  const Case cases[] = {
      {"label as wide as its maximum", label, lineWidth + 2, 0},
      {"label with a maximum a unit narrower", label, lineWidth + 1, 0},
      {"label with a maximum a unit wider", label, lineWidth + 3, 0},
      {"message as wide as the limit",
       u"The file Invoices could not be saved to the disk Data because it is full. Please free some room on it, then try again later."_uc, 0, 398},
      {"message a unit narrower",
       u"The file Invoices could not be saved to the disk Backup because it is full. Free some room on the disk, then try again later."_uc, 0, 397},
      {"message a unit wider",
       u"The file Invoices could not be saved to the disk Data because it is full. Make some room on it, then try again later."_uc, 0, 399},
      {"message two units wider",
       u"The file Notes could not be saved to the disk Work because it is full. Make some room on that disk, then try saving again."_uc, 0, 400},
  };
  int picture = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layouts_.push_back(std::make_unique<DWLayout>());
    int id = 2;
    if (c.maxWidth > 0) {
      layouts_.back()->addLabel(layouts_.back()->setupLayout(1, true), id, c.text)->setMaxWidth(c.maxWidth);
    } else {
      int widest = 400;
      ASSERT_TRUE(measurer.measure(c.text, 400, &widest, &height));
      ASSERT_EQ(widest, c.widest) << "the case's text";
      const ucstring title = u"Ryx Tavrel"_uc;
      ASSERT_TRUE(buildMessageDialogLayout(layouts_.back().get(), c.text, DWMessageDialogTypeOK, &title, false,
                                           nullptr, 0));
      id = kDWMessageLabelID;
    }
    auto* peer = build(1);
    ASSERT_NE(peer, nullptr);
    auto* field = dynamic_cast<TextField*>(peer->control(id));
    ASSERT_NE(field, nullptr);
    const TextFieldLines shown = textFieldLinesForRendering(*field);
    ASSERT_GE(shown.lines.size(), 2u);
    EXPECT_EQ(shown.shown, shown.lines.size()) << "lines clipped away";

    const std::string path = std::string(RYX_PICTURES_DIR) + "/wrapped_text_" + std::to_string(++picture) + ".png";
    ASSERT_EQ(renderWindowToPNG(*peer->window(), path), "");
    const PictureFile drawn(path);
    ASSERT_TRUE(drawn.loaded());
    const Rect f = frameInAncestorFromTop(field, nullptr);
    const double top = f.y + peer->window()->titleBarHeight() + double(shown.lines.size() - 1) * shown.lineHeight;
    int ink = 0;
    for (int y = int(top) + 2; y < int(top + shown.lineHeight) - 2; ++y)
      for (int x = int(f.x); x < int(f.x + f.width); ++x)
        if (((drawn.pixel(x, y) >> 8) & 0xFF) < 0x80) ++ink;
    EXPECT_GT(ink, 20) << "the last line, \"" << shown.lines.back() << "\", is drawn";
  }
}

// The renderer breaks a label's text where the layout's measurer broke it: the lines it draws at
// the measured width, measured unwrapped, have the extent the measurer gave the wrapped text.
TEST(RendererWrapping, BreaksWhereTheLayoutMeasurerBreaks) {
  DWTextMeasurerFreeType measurer;
  ASSERT_TRUE(measurer.loaded());
  const ucstring texts[] = {
      u"Ryx Tavrel - A Plug-in for FileMaker Pro that lets you work with your data through calculations."_uc,
      u"Short"_uc,
      u"Two  blanks   between\rand a second paragraph that is long enough to wrap"_uc,
      u"Averyveryverylongwordthatcannotbreak and more"_uc,
  };
  for (const ucstring& text : texts) {
    for (int wrap : {0, 60, 120, 200, 400}) {
      int width = wrap, height = 0;
      ASSERT_TRUE(measurer.measure(text, wrap, &width, &height));
      // A word wider than the wrap width widens the label past it; drawn at that width, short
      // words may then share a line the wrap width kept them off. Cocoa would do the same.
      if (wrap > 0 && width > wrap) continue;
      ucstringlist lines;
      for (const std::string& line : wrapTextForRendering(toAppKitString(text), width))
        lines.push_back(ucstringFromUTF8String(line));
      int drawnWidth = 0, drawnHeight = 0;
      ASSERT_TRUE(measurer.measure(stringlistJoinWithLineEnding(lines, StringLineEndingTypeCR), 0,
                                   &drawnWidth, &drawnHeight));
      EXPECT_EQ(drawnHeight, height) << u8(text) << " at " << wrap;
      EXPECT_EQ(drawnWidth, width) << u8(text) << " at " << wrap;
    }
  }
}

}  // namespace
