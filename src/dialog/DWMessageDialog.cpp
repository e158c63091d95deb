/*
 * Builds and runs the message and input dialogs. messageDialog and inputDialog each fill a layout,
 * connect a helper and a window, build the window from the layout and show it. The helper records
 * the clicked button while the window runs; afterwards the call reads the button from the helper
 * and the check box or field from the layout. The layout and the helper are therefore declared
 * before the window and outlive it. A dialog that cannot be created or built yields 0.
 */
#include "dialog/DWMessageDialog.h"

#include <memory>
#include <new>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"

namespace {

// Every combination carries the closing bit, since the click handler only records the id and
// leaves closing to the features.
constexpr short kDefaultButton = DWLOButtonDefault | DWLOButtonCloses;
constexpr short kCancelButton = DWLOButtonCancel | DWLOButtonCloses;
constexpr short kDefaultAndCancelButton = DWLOButtonDefault | DWLOButtonCancel | DWLOButtonCloses;

struct ButtonSpec {
  int id;
  short features;
};

// The buttons of each type, left to right; types 6 and 7 have the fill 103 before the third.
struct TypeSpec {
  // Unused entries stay zero, so loops have to stop at count.
  ButtonSpec buttons[3];
  int count;
};

// Indexed by the DWMessageDialogType value, so the order must follow the enum. In types 3 and 5
// the left button carries both the default and the cancel bit, and the other one neither.
const TypeSpec kTypes[] = {
    /* 0 */ {{{kDWMessageButtonOK, kDefaultButton}}, 1},
    /* 1 */ {{{kDWMessageButtonCancel, kDefaultAndCancelButton}}, 1},
    /* 2 */ {{{kDWMessageButtonCancel, kCancelButton}, {kDWMessageButtonOK, kDefaultButton}}, 2},
    /* 3 */
    {{{kDWMessageButtonCancel, kDefaultAndCancelButton}, {kDWMessageButtonOK, DWLOButtonCloses}},
     2},
    /* 4 */ {{{kDWMessageButtonNo, kCancelButton}, {kDWMessageButtonYes, kDefaultButton}}, 2},
    /* 5 */
    {{{kDWMessageButtonNo, kDefaultAndCancelButton}, {kDWMessageButtonYes, DWLOButtonCloses}}, 2},
    /* 6 */
    {{{kDWMessageButtonYes, kDefaultButton},
      {kDWMessageButtonNo, DWLOButtonCloses},
      {kDWMessageButtonCancel, kCancelButton}},
     3},
    /* 7 */
    {{{kDWMessageButtonYes, DWLOButtonCloses},
      {kDWMessageButtonNo, kDefaultButton},
      {kDWMessageButtonCancel, kCancelButton}},
     3},
};

// Ids other than OK, Cancel and Yes all read "No", so a new button id needs its own case.
ucstring buttonText(int id) {
  switch (id) {
    case kDWMessageButtonOK: return u"OK"_uc;
    case kDWMessageButtonCancel: return u"Cancel"_uc;
    case kDWMessageButtonYes: return u"Yes"_uc;
    default: return u"No"_uc;
  }
}

void addButton(DWLayout* layout, DWLayoutIterator row, const ButtonSpec& spec) {
  layout->addButton(row, spec.id, buttonText(spec.id))->_setFeatures(spec.features);
}

// A nonzero maxWidth is taken as given. With 0 the message decides: one without a CR, such as
// "Saved.", is limited to 400, while one that contains a CR gets 0.
void addMessageLabel(DWLayout* layout, DWLayoutIterator root, const ucstring& message, int maxWidth) {
  const DWLayoutIterator label = layout->addLabel(root, kDWMessageLabelID, message);
  if (maxWidth != 0)
    label->setMaxWidth(maxWidth);
  else
    label->setMaxWidth(message.find(u'\r') == ucstring::npos ? 400 : 0);
}

// The caller passes its own line number, because __LINE__ in here would name this helper each
// time.
void debugLine(unsigned line, const ucstring& text) {
  if (debugMode()) debugOutput(__FILE__, line, text, 0);
}

}  // namespace

void MessageInputDialogHelper::windowShow() {
  // The type test matters because message layouts have no edit field to focus.
  if (messageDialogType() == DWMessageDialogTypeInput && window()) window()->updateFocus(kDWMessageEditID);
}

void MessageInputDialogHelper::buttonClick(int id, bool* close) {
  (void)close;  // each button closes the window by its features
  setButton(id);
}

// Types 0 to 5 put the check box and the buttons in one row: type 4 with a check box gives box 90,
// fill 103, No, Yes. Types 6 and 7 put the box above the row, which then reads button, button,
// fill 103, Cancel.
bool buildMessageDialogLayout(DWLayout* layout, const ucstring& message, DWMessageDialogType type,
                              const ucstring* title, bool withCheckBox, const ucstring* checkText,
                              int maxWidth) {
  // Guards the table access below: the input type is -1 and has no entry.
  if (type < DWMessageDialogTypeOK || type > DWMessageDialogTypeYesNoCancelDefaultNo) return false;
  const TypeSpec& spec = kTypes[type];
  const DWLayoutIterator root = layout->setupLayout(kDWMessageRootID, true);
  addMessageLabel(layout, root, message, maxWidth);

  ucstring boxText = checkText ? stringTrim(*checkText) : ucstring();
  if (boxText.empty()) boxText = u"Do not show this dialog again."_uc;

  if (type <= DWMessageDialogTypeYesNoDefaultNo) {
    const DWLayoutIterator row = layout->addHBox(root, kDWMessageButtonRowID);
    if (withCheckBox) layout->addCheckBox(row, kDWMessageCheckBoxID, boxText);
    layout->addFill(row, kDWMessageFillID);
    for (int i = 0; i < spec.count; ++i) addButton(layout, row, spec.buttons[i]);
    // A lone button without a check box gets a fill on both sides: 103, OK, 104 for type 0. With
    // the check box the row ends at the button.
    if (spec.count == 1 && !withCheckBox) layout->addFill(row, kDWMessageTrailingFillID);
  } else {
    if (withCheckBox) layout->addCheckBox(root, kDWMessageCheckBoxID, boxText);
    const DWLayoutIterator row = layout->addHBox(root, kDWMessageButtonRowID);
    addButton(layout, row, spec.buttons[0]);
    addButton(layout, row, spec.buttons[1]);
    layout->addFill(row, kDWMessageFillID);
    addButton(layout, row, spec.buttons[2]);
  }
  if (title) layout->mutableTitle() = *title;
  return true;
}

void buildInputDialogLayout(DWLayout* layout, const ucstring& message, const ucstring& text,
                            bool password, const ucstring* title, int maxWidth) {
  const DWLayoutIterator root = layout->setupLayout(kDWMessageRootID, true);
  addMessageLabel(layout, root, message, maxWidth);
  const DWLayoutIterator edit = layout->addEdit(root, kDWMessageEditID);
  edit->mutableText() = text;
  // Replaces the feature bits, so a password field carries this bit alone.
  if (password) edit->_setFeatures(DWLOEditPassword);
  const DWLayoutIterator row = layout->addHBox(root, kDWMessageButtonRowID);
  layout->addFill(row, kDWMessageFillID);
  addButton(layout, row, {kDWMessageButtonCancel, kCancelButton});
  addButton(layout, row, {kDWMessageButtonOK, kDefaultButton});
  if (title) layout->mutableTitle() = *title;
  layout->setResizableRight(true);
  layout->setLiveResize(true);
}

int messageDialog(const ucstring message, DWMessageDialogType type, ucstring* title,
                  bool* dontShowAgain, ucstring* checkText, int maxWidth) {
  debugLine(__LINE__, StrCat(u"Message Dialog: ") + message);
  // A window without any button and without a close box could never be closed.
  if (type < DWMessageDialogTypeOK || type > DWMessageDialogTypeYesNoCancelDefaultNo) {
    if (debugMode())
      debugOutput(__FILE__, __LINE__,
                  "Message Dialog type out of range: " + stringFromInteger(static_cast<long>(type)), 0);
    return 0;
  }
  auto layout = std::make_unique<DWLayout>();
  buildMessageDialogLayout(layout.get(), message, type, title, dontShowAgain != nullptr, checkText,
                           maxWidth);

  MessageInputDialogHelper helper;
  std::unique_ptr<DynamicWindow> window(new (std::nothrow) DynamicWindow());
  if (!window) {
    debugLine(__LINE__, u"Could not create Message Dialog!"_uc);
    return 0;
  }
  window->setType(1);
  window->setEventsHandler(&helper);
  helper.setWindow(window.get());
  helper.setMessageDialogType(type);
  if (!window->buildWindow(layout.get(), 0, 0, 0, 0)) {
    debugLine(__LINE__, u"Could not build Message Dialog!"_uc);
    return 0;
  }
  window->dwShow();
  // Reached only after a shown dialog: the early returns above leave the caller's flag as it was.
  if (dontShowAgain) {
    bool found = false;
    const DWLayoutIterator box = layout->findLayoutObjectWithID(kDWMessageCheckBoxID, &found);
    if (found) *dontShowAgain = box->value() > 0;
  }
  const int result = helper.button();
  window.reset();
  return result;
}

int simpleMessageDialog(const ucstring message, int maxWidth, DWMessageDialogType type) {
  return messageDialog(message, type, nullptr, nullptr, nullptr, maxWidth);
}

int inputDialog(const ucstring message, ucstring* text, bool password, ucstring* title,
                int maxWidth) {
  int result = 0;
  // Stays empty unless the window was built and shown, and is what the caller's string receives on
  // failure.
  ucstring resultText;
  if (text) {
    auto layout = std::make_unique<DWLayout>();
    buildInputDialogLayout(layout.get(), message, *text, password, title, maxWidth);
    MessageInputDialogHelper helper;
    std::unique_ptr<DynamicWindow> window(new (std::nothrow) DynamicWindow());
    if (!window) {
      debugLine(__LINE__, u"Could not create Input Dialog!"_uc);
    } else {
      window->setType(1);
      window->setEventsHandler(&helper);
      helper.setWindow(window.get());
      helper.setMessageDialogType(DWMessageDialogTypeInput);
      if (!window->buildWindow(layout.get(), 0, 0, 0, 0)) {
        debugLine(__LINE__, u"Could not build Input Dialog!"_uc);
      } else {
        window->dwShow();
        bool found = false;
        const DWLayoutIterator edit = layout->findLayoutObjectWithID(kDWMessageEditID, &found);
        if (found) resultText = edit->text();
        result = helper.button();
      }
    }
    window.reset();
    *text = resultText;
  }
  // Runs for a null text as well, with result 0. For a password dialog the marker takes the place
  // of the typed text in the log.
  debugLine(__LINE__, StrCat(u"Input Dialog: ") + message + u"; Result: " +
                          (password ? u"[CENSORED]"_uc : resultText));
  return result;
}
