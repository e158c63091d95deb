// The small control classes the window peer builds its windows from, besides the stock ones:
// a text field that can keep the caret at the end on focus and report its contextual menu, a
// label that looks and acts like a link, a scroll view with its own border and focus ring, a
// tab view that can be disabled as a whole, a formatter through which the window's handler
// refuses typed characters, the list data of an editable combo box, the record behind one
// quick-menu or contextual-menu item, and a view with a top-left origin.
//
// All run on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "appkit/Controls.h"
#include "core/text/ucstring.h"

class DynamicWindow;
class CustomTextField_Ryx_Tavrel;
class HyperlinkLabel_Ryx_Tavrel;

// Receives the contextual menu a custom text field is about to show.
class CustomTextFieldDelegate_Ryx_Tavrel {
 public:
  virtual void customTextField_Ryx_Tavrel_updateContextualMenu(CustomTextField_Ryx_Tavrel* field,
                                                                appkit::Object* menu) = 0;

 protected:
  ~CustomTextFieldDelegate_Ryx_Tavrel() = default;
};

// Receives the click on a hyperlink label.
class HyperlinkLabelDelegate_Ryx_Tavrel {
 public:
  virtual void hyperlinkLabelClick_Ryx_Tavrel(HyperlinkLabel_Ryx_Tavrel* label) = 0;

 protected:
  ~HyperlinkLabelDelegate_Ryx_Tavrel() = default;
};

// The single-line Edit control.
class CustomTextField_Ryx_Tavrel : public appkit::TextField {
  APPKIT_CLASS(CustomTextField_Ryx_Tavrel)
 public:
  explicit CustomTextField_Ryx_Tavrel(const appkit::Rect& frame = {}) : TextField(frame) {}
  // YES: the selection the field is given on focus stands (all its text when reached by Tab);
  // NO: the caret goes after the last character.
  bool autoSelect() const { return _autoSelect; }
  void setAutoSelect(bool on) { _autoSelect = on; }
  // Not retained.
  appkit::Object* customDelegate() const { return _customDelegate; }
  void setCustomDelegate(appkit::Object* delegate) { _customDelegate = delegate; }

  bool becomeFirstResponder() override;
  // The field editor's question before it shows `menu`: the custom delegate may change it.
  appkit::Object* textViewMenuForEvent(appkit::Object* menu) override;

 private:
  bool _autoSelect = true;
  appkit::Object* _customDelegate = nullptr;
};

// A Label drawn and acting as a link: blue, underlined, a pointing hand over it, and a click
// (on the mouse-up) reported to its delegate.
class HyperlinkLabel_Ryx_Tavrel : public appkit::TextField {
  APPKIT_CLASS(HyperlinkLabel_Ryx_Tavrel)
 public:
  enum class Cursor { Arrow, PointingHand };
  explicit HyperlinkLabel_Ryx_Tavrel(const appkit::Rect& frame = {});
  void setStringValue(const appkit::String& value) override;
  void resetCursorRects() { _cursorRect = bounds(), _cursor = Cursor::PointingHand; }
  Cursor cursorOver() const { return _cursor; }
  const appkit::Rect& cursorRect() const { return _cursorRect; }
  void mouseDown() {}
  void mouseUp();

 private:
  Cursor _cursor = Cursor::Arrow;
  appkit::Rect _cursorRect;
};

// The frame of a multi-line Edit's text view and of a ListBox's table: a thin gray border
// and, while its document has the focus, a focus ring.
class FocusScrollView_Ryx_Tavrel : public appkit::ScrollView {
  APPKIT_CLASS(FocusScrollView_Ryx_Tavrel)
 public:
  explicit FocusScrollView_Ryx_Tavrel(const appkit::Rect& frame = {}) : ScrollView(frame) {}
  bool showsFocusRing() const { return _showsFocusRing; }
  // Starts again from no ring and no remembered responder.
  void setShowsFocusRing(bool on);
  bool shouldDrawFocusRing() const { return _shouldDrawFocusRing; }
  appkit::Responder* lastResponder() const { return _lastResponder; }
  long tag() const override { return _tag; }
  void setTag(long tag) { _tag = tag; }
  // Decides whether the ring is wanted from the window's first responder.
  bool needsDisplay() const override;
  // The ring is drawn while needsDisplay last found it wanted.
  bool drawsOwnFocusRing() const override { return _shouldDrawFocusRing; }
  // The clip area leaves a point on every side for the border.
  void tile() override;
  appkit::Rect focusRingMaskBounds() const { return bounds(); }

 private:
  bool _showsFocusRing = false;
  mutable bool _shouldDrawFocusRing = false;
  mutable appkit::Responder* _lastResponder = nullptr;
  long _tag = 0;
};

class CustomTabViewItem_Ryx_Tavrel : public appkit::TabViewItem {
  APPKIT_CLASS(CustomTabViewItem_Ryx_Tavrel)
 public:
  using TabViewItem::TabViewItem;
  // Enables or disables the controls placed directly on the page.
  void setEnabled(bool enabled);
};

// The TabControl: can be disabled as a whole.
class CustomTabView_Ryx_Tavrel : public appkit::TabView {
  APPKIT_CLASS(CustomTabView_Ryx_Tavrel)
 public:
  using TabView::TabView;
  void setEnabled(bool enabled);
};

// Lets the window's handler refuse characters typed into an Edit (type 4) or an editable
// ComboBox (type 8).
class KeyFilter_Ryx_Tavrel : public appkit::Formatter {
  APPKIT_CLASS(KeyFilter_Ryx_Tavrel)
 public:
  KeyFilter_Ryx_Tavrel() = default;
  DynamicWindow* controller() const { return _controller; }
  void setController(DynamicWindow* controller) { _controller = controller; }
  int objectType() const { return _objectType; }
  void setObjectType(int type) { _objectType = type; }
  // 0 switches the filter off.
  int objectID() const { return _objectID; }
  void setObjectID(int id) { _objectID = id; }

  // Offers every unit of the proposed text to the handler, removes each refused one and
  // answers NO with the remaining text when any was refused, its proposed selection moved
  // back over the refused units and kept inside the shortened text.
  bool isPartialStringValid(appkit::String* partial, appkit::Range* proposedSelection,
                            const appkit::String& originalString, appkit::Range originalSelection,
                            appkit::String* errorDescription) const override;

 private:
  DynamicWindow* _controller = nullptr;
  int _objectType = 4;
  int _objectID = 0;
};

// The list data of one editable ComboBox.
class ComboBoxInfo_Ryx_Tavrel : public appkit::Object {
  APPKIT_CLASS(ComboBoxInfo_Ryx_Tavrel)
 public:
  ComboBoxInfo_Ryx_Tavrel() = default;
  std::vector<appkit::String>& items() { return _items; }
  const std::vector<appkit::String>& filteredItems() const { return _filteredItems; }
  bool autoCompletes() const { return _autoCompletes; }
  void setAutoCompletes(bool on) { _autoCompletes = on; }
  // filteredItems becomes a copy of items.
  void reset() { _filteredItems = _items; }
  // Keeps the items that contain `text` in any letter case (all for "" or " ").
  const std::vector<appkit::String>& filterItemsWithString(const appkit::String& text);

 private:
  std::vector<appkit::String> _items;
  std::vector<appkit::String> _filteredItems;
  bool _autoCompletes = false;
};

// The record behind one quick-menu or contextual-menu item.
class DWMenuItemInfo_Ryx_Tavrel : public appkit::Object {
  APPKIT_CLASS(DWMenuItemInfo_Ryx_Tavrel)
 public:
  DWMenuItemInfo_Ryx_Tavrel() = default;
  int objectID() const { return _objectID; }
  void setObjectID(int id) { _objectID = id; }
  void setItemName(const ucstring& name) { _itemName = name; }
  const ucstring& getItemName() const { return _itemName; }
  void setItemValue(const ucstring& value) { _itemValue = value; }
  const ucstring& getItemValue() const { return _itemValue; }
  std::uint64_t parentMenuHash() const { return _parentMenuHash; }
  void setParentMenuHash(std::uint64_t hash) { _parentMenuHash = hash; }

 private:
  int _objectID = 0;
  ucstring _itemName;
  ucstring _itemValue;
  std::uint64_t _parentMenuHash = 0;
};

// A view whose subviews are placed from its top-left corner.
class FlippedNSView_Ryx_Tavrel : public appkit::View {
  APPKIT_CLASS(FlippedNSView_Ryx_Tavrel)
 public:
  explicit FlippedNSView_Ryx_Tavrel(const appkit::Rect& frame = {}) : View(frame) {}
  bool isFlipped() const override { return true; }
};

// Text between the toolkit's strings and ours.
inline appkit::String toAppKitString(const ucstring& text) {
  return appkit::String(reinterpret_cast<const char16_t*>(text.data()), text.size());
}
inline ucstring fromAppKitString(const appkit::String& text) {
  return ucstring(reinterpret_cast<const unichar*>(text.data()), text.size());
}
