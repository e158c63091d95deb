// DWMessageDialog: small modal dialogs built on the spot from a layout - a message with a set
// of buttons (and optionally a "do not show again" check box), and an input dialog with one
// edit field. Each call owns its layout, handler and window for its own duration and answers
// the id of the button that closed it: OK 1, Cancel 2, Yes 3, No 4; 0 when none was pressed
// or the dialog could not be shown (the reason goes to the debug log only).
//
// Usage (main thread):
//   bool dontShow = false;
//   if (messageDialog(u"Delete it?"_uc, DWMessageDialogTypeYesNo, nullptr, &dontShow, nullptr,
//                     0) == kDWMessageButtonYes) ...
//   ucstring name = u"draft"_uc;
//   if (inputDialog(u"Name:"_uc, &name, false, nullptr, 0) == kDWMessageButtonOK) ...
#pragma once

#include "core/text/ucstring.h"
#include "dialog/DWWindow.h"

enum DWMessageDialogType : int {
  DWMessageDialogTypeInput = -1,  // Cancel, OK; inputDialog only
  DWMessageDialogTypeOK = 0,
  DWMessageDialogTypeCancel = 1,
  DWMessageDialogTypeOKCancel = 2,
  DWMessageDialogTypeOKCancelDefaultCancel = 3,
  DWMessageDialogTypeYesNo = 4,
  DWMessageDialogTypeYesNoDefaultNo = 5,
  DWMessageDialogTypeYesNoCancel = 6,
  DWMessageDialogTypeYesNoCancelDefaultNo = 7,
};

// The pressed-button ids, which are also the buttons' object ids.
enum : int {
  kDWMessageButtonNone = 0,
  kDWMessageButtonOK = 1,
  kDWMessageButtonCancel = 2,
  kDWMessageButtonYes = 3,
  kDWMessageButtonNo = 4,
};

// Object ids of the dialogs' layouts.
enum : int {
  kDWMessageCheckBoxID = 90,
  kDWMessageEditID = 95,
  kDWMessageRootID = 100,
  kDWMessageLabelID = 101,
  kDWMessageButtonRowID = 102,
  kDWMessageFillID = 103,
  kDWMessageTrailingFillID = 104,
};

// Records the pressed button and, for the input dialog, puts the focus into the edit field
// as soon as the window is shown.
class MessageInputDialogHelper : public DWEvents {
 public:
  void windowShow() override;
  void buttonClick(int id, bool* close) override;
  ~MessageInputDialogHelper() override = default;

  virtual void setButton(int v) { button_ = v; }
  virtual int button() const { return button_; }
  virtual void setWindow(DynamicWindow* v) { window_ = v; }
  virtual DynamicWindow* window() const { return window_; }
  virtual void setMessageDialogType(DWMessageDialogType v) { messageDialogType_ = v; }
  virtual DWMessageDialogType messageDialogType() const { return messageDialogType_; }

 private:
  int button_ = 0;
  DynamicWindow* window_ = nullptr;  // not owned
  DWMessageDialogType messageDialogType_ = DWMessageDialogTypeInput;
};

// Fills `layout` with a message dialog's objects (types 0 to 7); false, with nothing added,
// for any other type. `withCheckBox` adds the check box 90 with `checkText` (trimmed; the
// standard text when null or blank).
bool buildMessageDialogLayout(DWLayout* layout, const ucstring& message, DWMessageDialogType type,
                              const ucstring* title, bool withCheckBox, const ucstring* checkText,
                              int maxWidth);
// Fills `layout` with the input dialog's objects.
void buildInputDialogLayout(DWLayout* layout, const ucstring& message, const ucstring& text,
                            bool password, const ucstring* title, int maxWidth);

// title null: no title. dontShowAgain null: no check box; otherwise it receives the box's
// final state. A type outside 0 to 7 is refused: 0, and a debug line.
int messageDialog(const ucstring message, DWMessageDialogType type, ucstring* title,
                  bool* dontShowAgain, ucstring* checkText, int maxWidth);
// messageDialog without title and check box; note the width before the type.
int simpleMessageDialog(const ucstring message, int maxWidth, DWMessageDialogType type);
// `text` prefills the field and receives its final content whichever button closed the
// dialog (emptied when no dialog could be shown); null shows nothing and answers 0.
int inputDialog(const ucstring message, ucstring* text, bool password, ucstring* title,
                int maxWidth);
