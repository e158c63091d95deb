// Message and input dialogs: the layouts of every button set, the buttons' Return and Escape
// keys as the Cocoa back end gives them, the results of a modal run played by a script, the
// check box, the input text, and what reaches the debug log. Pictures of each type are drawn
// into <build>/pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "appkit/Controls.h"
#include "appkit/render/WindowRenderer.h"
#include "cocoa_support.h"
#include "dialog/DWMessageDialog.h"
#include "core/text/StringConcatenator.h"
#include "scripted_peer.h"

namespace {

class MessageDialogTest : public CocoaPeerTest {
 protected:
  void TearDown() override {
    setDWWindowPeerFactory(nullptr);
    CocoaPeerTest::TearDown();
  }
  // The script's peers, in place of the Cocoa ones, for the test.
  ModalScript& scripted() {
    factory_ = std::make_unique<ScriptedPeerFactory>(&script_);
    return script_;
  }
  static bool called(const ModalScript& s, const std::string& call) {
    return std::find(s.calls.begin(), s.calls.end(), call) != s.calls.end();
  }

  ModalScript script_;
  std::unique_ptr<ScriptedPeerFactory> factory_;
};

struct LayoutCase {
  int type;
  bool checkBox;
  std::string rootChildren;
  std::string buttonRow;
};

// Button features: 5 default, 6 cancel, 7 both, 4 only closes.
const LayoutCase kLayoutCases[] = {
    {0, false, "101 102", "103 1:5 104"},
    {0, true, "101 102", "90 103 1:5"},
    {1, false, "101 102", "103 2:7 104"},
    {1, true, "101 102", "90 103 2:7"},
    {2, false, "101 102", "103 2:6 1:5"},
    {2, true, "101 102", "90 103 2:6 1:5"},
    {3, false, "101 102", "103 2:7 1:4"},
    {4, false, "101 102", "103 4:6 3:5"},
    {5, false, "101 102", "103 4:7 3:4"},
    {5, true, "101 102", "90 103 4:7 3:4"},
    {6, false, "101 102", "3:5 4:4 103 2:6"},
    {6, true, "101 90 102", "3:5 4:4 103 2:6"},
    {7, false, "101 102", "3:4 4:5 103 2:6"},
    {7, true, "101 90 102", "3:4 4:5 103 2:6"},
};

TEST_F(MessageDialogTest, EachTypeLaysOutItsButtonsInOrderWithTheirDefaultAndCancelBits) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.checkBox ? " with check box" : ""));
    DWLayout layout;
    ASSERT_TRUE(buildMessageDialogLayout(&layout, u"Message"_uc, DWMessageDialogType(c.type),
                                         nullptr, c.checkBox, nullptr, 0));
    const DWLayoutIterator root = layout.layout().begin();
    EXPECT_EQ(root->objectID(), 100);
    EXPECT_EQ(describeChildren(root), c.rootChildren);
    bool found = false;
    EXPECT_EQ(describeChildren(layout.findLayoutObjectWithID(102, &found)), c.buttonRow);
    EXPECT_FALSE(layout.resizableRight());
    EXPECT_FALSE(layout.resizableDown());
  }
}

TEST_F(MessageDialogTest, ButtonTextsTitleAndTypesOutsideTheRange) {
  DWLayout layout;
  const ucstring title = u"Question"_uc;
  ASSERT_TRUE(buildMessageDialogLayout(&layout, u"M"_uc, DWMessageDialogTypeYesNoCancel, &title,
                                       false, nullptr, 0));
  EXPECT_EQ(layout.title(), title);
  bool found = false;
  for (auto [id, text] : {std::pair{2, u"Cancel"}, {3, u"Yes"}, {4, u"No"}})
    EXPECT_EQ(layout.findLayoutObjectWithID(id, &found)->text(), uc16(text));
  DWLayout ok;
  buildMessageDialogLayout(&ok, u"M"_uc, DWMessageDialogTypeOK, nullptr, false, nullptr, 0);
  EXPECT_EQ(ok.findLayoutObjectWithID(1, &found)->text(), u"OK"_uc);
  EXPECT_TRUE(ok.title().empty());
  for (int type : {-1, 8, -100, 1000}) {
    DWLayout refused;
    EXPECT_FALSE(buildMessageDialogLayout(&refused, u"M"_uc, DWMessageDialogType(type), nullptr,
                                          false, nullptr, 0));
    EXPECT_TRUE(refused.layout().empty());
  }
}

TEST_F(MessageDialogTest, MessageWidthRule) {
  struct Case {
    const char16_t* message;
    int maxWidth;
    int expected;
  };
  for (const Case& c : {Case{u"one line", 0, 400}, Case{u"two\rlines", 0, 0},
                        Case{u"one line", 250, 250}, Case{u"two\rlines", 120, 120}}) {
    DWLayout layout;
    buildMessageDialogLayout(&layout, uc16(c.message), DWMessageDialogTypeOK, nullptr, false,
                             nullptr, c.maxWidth);
    bool found = false;
    const DWLayoutIterator label = layout.findLayoutObjectWithID(101, &found);
    EXPECT_EQ(label->text(), uc16(c.message));
    EXPECT_EQ(label->maxWidth(), c.expected) << c.maxWidth;
  }
}

TEST_F(MessageDialogTest, CheckBoxTextIsTrimmedAndFallsBackWhenBlank) {
  struct Case {
    const char16_t* given;  // null: none
    const char16_t* shown;
  };
  for (const Case& c : {Case{nullptr, u"Do not show this dialog again."},
                        Case{u"", u"Do not show this dialog again."},
                        Case{u"   ", u"Do not show this dialog again."},
                        Case{u"  Never again  ", u"Never again"}}) {
    DWLayout layout;
    const ucstring given = c.given ? uc16(c.given) : ucstring();
    buildMessageDialogLayout(&layout, u"M"_uc, DWMessageDialogTypeOK, nullptr, true,
                             c.given ? &given : nullptr, 0);
    bool found = false;
    EXPECT_EQ(layout.findLayoutObjectWithID(90, &found)->text(), uc16(c.shown));
  }
}

// Return and Escape as the Cocoa back end assigns them: the button that answers each key.
TEST_F(MessageDialogTest, ReturnAndEscapeAnswerTheButtonsOfEachType) {
  struct Case {
    int type;
    int onReturn;
    int onEscape;  // 0: Escape closes nothing
  };
  const Case cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 1, 2}, {3, 2, 0},
                        {4, 3, 4}, {5, 4, 0}, {6, 3, 2}, {7, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    layouts_.push_back(std::make_unique<DWLayout>());
    buildMessageDialogLayout(layouts_.back().get(), u"Message"_uc, DWMessageDialogType(c.type),
                             nullptr, false, nullptr, 0);
    DynamicCocoaWindow_Ryx_Tavrel* peer = build(1);
    ASSERT_NE(peer, nullptr);
    int onReturn = 0, onEscape = 0;
    for (const auto& [tag, control] : peer->controls()) {
      auto* button = dynamic_cast<appkit::Button*>(control);
      if (!button) continue;
      if (button->keyEquivalent() == u"\r") onReturn = int(tag);
      if (button->keyEquivalent() == u"\x1b") onEscape = int(tag);
    }
    EXPECT_EQ(onReturn, c.onReturn);
    EXPECT_EQ(onEscape, c.onEscape);
  }
}

TEST_F(MessageDialogTest, TheButtonThatClosesTheDialogIsTheResult) {
  for (int type = 0; type <= 7; ++type) {
    for (int button : {1, 2, 3, 4}) {
      DWLayout probe;
      buildMessageDialogLayout(&probe, u"M"_uc, DWMessageDialogType(type), nullptr, false, nullptr, 0);
      bool exists = false;
      probe.findLayoutObjectWithID(button, &exists);
      if (!exists) continue;
      ModalScript script;
      ScriptedPeerFactory factory(&script);
      script.steps.push_back([button](DynamicWindow* w) { w->buttonClick(button); });
      EXPECT_EQ(messageDialog(u"M"_uc, DWMessageDialogType(type), nullptr, nullptr, nullptr, 0),
                button)
          << "type " << type;
      EXPECT_TRUE(called(script, "hideWindow")) << "the button closes the window";
      EXPECT_EQ(script.calls.back(), "released");
    }
  }
}

TEST_F(MessageDialogTest, AWindowClosedWithoutAButtonAnswersZero) {
  ModalScript& script = scripted();
  EXPECT_EQ(simpleMessageDialog(u"M"_uc, 0, DWMessageDialogTypeOKCancel), 0);
  EXPECT_EQ(script.modalRuns, 1);
}

TEST_F(MessageDialogTest, SimpleMessageDialogIsAMessageDialogWithoutTitleOrCheckBox) {
  ModalScript& script = scripted();
  int rowShown = 0;
  std::string row;
  script.steps.push_back([&](DynamicWindow* w) {
    bool found = false;
    row = describeChildren(w->layout()->findLayoutObjectWithID(102, &found));
    rowShown = w->layout()->findLayoutObjectWithID(101, &found)->maxWidth();
    EXPECT_TRUE(w->layout()->title().empty());
    w->buttonClick(2);
  });
  EXPECT_EQ(simpleMessageDialog(u"Go on?"_uc, 0, DWMessageDialogTypeOKCancel), 2);
  EXPECT_EQ(row, "103 2:6 1:5");
  EXPECT_EQ(rowShown, 400);
}

TEST_F(MessageDialogTest, TheCheckBoxStateReachesTheCaller) {
  struct Case {
    bool click;
    int button;
    bool expected;
  };
  for (const Case& c : {Case{false, 1, false}, Case{true, 1, true}, Case{true, 2, true}}) {
    ModalScript script;
    ScriptedPeerFactory factory(&script);
    script.steps.push_back([c](DynamicWindow* w) {
      if (c.click) w->checkBoxClick(90, true);
      w->buttonClick(c.button);
    });
    bool dontShow = !c.expected;
    EXPECT_EQ(messageDialog(u"M"_uc, DWMessageDialogTypeOKCancel, nullptr, &dontShow, nullptr, 0),
              c.button);
    EXPECT_EQ(dontShow, c.expected);
  }
}

TEST_F(MessageDialogTest, ATypeOutsideTheRangeIsRefusedWithoutAWindow) {
  startDebugCapture();
  ModalScript& script = scripted();
  for (int type : {-1, 8, 42}) {
    bool dontShow = true;
    EXPECT_EQ(messageDialog(u"M"_uc, DWMessageDialogType(type), nullptr, &dontShow, nullptr, 0), 0);
    EXPECT_TRUE(dontShow);
  }
  EXPECT_EQ(script.peersMade, 0);
  EXPECT_EQ(loggedCount("Message Dialog type out of range: -1"), 1);
  EXPECT_EQ(loggedCount("Message Dialog type out of range: 8"), 1);
}

TEST_F(MessageDialogTest, ABuildFailureAnswersZeroAndLeavesTheCheckBoxAnswerAlone) {
  startDebugCapture();
  ModalScript& script = scripted();
  script.buildAnswer = false;
  bool dontShow = true;
  EXPECT_EQ(messageDialog(u"Hello"_uc, DWMessageDialogTypeOK, nullptr, &dontShow, nullptr, 0), 0);
  EXPECT_TRUE(dontShow);
  EXPECT_EQ(script.modalRuns, 0);
  EXPECT_EQ(loggedCount("Message Dialog: Hello"), 1);
  EXPECT_EQ(loggedCount("Could not build Message Dialog!"), 1);
}

struct InputCase {
  int button;
  bool password;
};

TEST_F(MessageDialogTest, InputDialogHandsBackTheEditedTextWithEitherButton) {
  for (const InputCase& c : {InputCase{1, false}, InputCase{2, false}, InputCase{1, true}}) {
    ModalScript script;
    ScriptedPeerFactory factory(&script);
    bool passwordField = false;
    script.steps.push_back([&](DynamicWindow* w) {
      bool found = false;
      const DWLayoutIterator edit = w->layout()->findLayoutObjectWithID(95, &found);
      EXPECT_EQ(edit->text(), u"draft"_uc);
      passwordField = (edit->features() & DWLOEditPassword) != 0;
      EXPECT_EQ(describeChildren(w->layout()->findLayoutObjectWithID(102, &found)), "103 2:6 1:5");
      EXPECT_TRUE(w->layout()->resizableRight());
      EXPECT_FALSE(w->layout()->resizableDown());
      w->editExit(95, u"final"_uc);
      w->buttonClick(c.button);
    });
    ucstring text = u"draft"_uc;
    EXPECT_EQ(inputDialog(u"Name:"_uc, &text, c.password, nullptr, 0), c.button);
    EXPECT_EQ(text, u"final"_uc);
    EXPECT_EQ(passwordField, c.password);
    EXPECT_TRUE(called(script, "focus 95")) << "the field has the focus when shown";
  }
}

TEST_F(MessageDialogTest, InputDialogLogsTheResultButNeverAPassword) {
  startDebugCapture();
  for (bool password : {false, true}) {
    ModalScript script;
    ScriptedPeerFactory factory(&script);
    script.steps.push_back([](DynamicWindow* w) {
      w->editExit(95, u"s3cret-typed"_uc);
      w->buttonClick(1);
    });
    ucstring text = u"s3cret-given"_uc;
    inputDialog(password ? u"Password:"_uc : u"Name:"_uc, &text, password, nullptr, 0);
  }
  EXPECT_EQ(loggedCount("Input Dialog: Name:; Result: s3cret-typed"), 1);
  EXPECT_EQ(loggedCount("Input Dialog: Password:; Result: [CENSORED]"), 1);
  EXPECT_EQ(loggedCount("s3cret"), 1);
}

TEST_F(MessageDialogTest, InputDialogWithoutTextOrWindow) {
  startDebugCapture();
  ModalScript& script = scripted();
  EXPECT_EQ(inputDialog(u"Name:"_uc, nullptr, false, nullptr, 0), 0);
  EXPECT_EQ(script.peersMade, 0);
  EXPECT_EQ(loggedCount("Input Dialog: Name:; Result: "), 1);

  script.buildAnswer = false;
  ucstring text = u"kept?"_uc;
  EXPECT_EQ(inputDialog(u"Name:"_uc, &text, false, nullptr, 0), 0);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(loggedCount("Could not build Input Dialog!"), 1);
}

TEST_F(MessageDialogTest, PicturesOfEachType) {
  std::filesystem::create_directories(RYX_PICTURES_DIR);
  for (int type = -1; type <= 7; ++type) {
    layouts_.push_back(std::make_unique<DWLayout>());
    const ucstring title = u"Ryx Tavrel"_uc;
    if (type == -1)
      buildInputDialogLayout(layouts_.back().get(), u"Please enter a name:"_uc, u"Sales"_uc, false,
                             &title, 0);
    else
      buildMessageDialogLayout(layouts_.back().get(),
                               u"The preferences could not be saved. Do you want to try again?"_uc,
                               DWMessageDialogType(type), &title, type % 2 == 0, nullptr, 0);
    DynamicCocoaWindow_Ryx_Tavrel* peer = build(1);
    ASSERT_NE(peer, nullptr);
    const std::string path =
        std::string(RYX_PICTURES_DIR) + "/message_dialog_type" + std::to_string(type) + ".png";
    EXPECT_EQ(appkit::renderWindowToPNG(*peer->window(), path), "");
    EXPECT_TRUE(std::filesystem::exists(path));
  }
}

}  // namespace
