// DWLayoutObject: one node of a dialog's layout tree: a control or a container with its type,
// id, texts, value, items, feature bits, geometry, stretch and move flags and the working
// fields of the layout engine; plus the type codes `DWLOType` and the feature bits per type.
//
// Fields are reached only through virtual accessors, declared in field order: `mutableX`
// returns a modifiable reference, `x` the value (strings and lists by constant reference),
// `setX` stores. `value`, `minValue`, `maxValue` and `collapsed` have plain stores `_setX`
// beside the public setters with side effects (clamping; hiding); `features` has only
// `_setFeatures`.
//
// Usage:
//   DWLayoutObject object;                 // cleared: type None, id -1, value 0 of 0...100
//   object.setAsCheckBox(203, u"Add Help"_uc);
//   object.setValue(5);                    // stored as 1: a check box holds 0 or 1
#pragma once

#include <cstdint>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "dialog/DWTree.h"

enum DWLOType : std::int32_t {
  DWLOTypeRadioController = -6,
  DWLOTypeTabControl = -5,
  DWLOTypeSpace = -4,
  DWLOTypeFill = -3,
  DWLOTypeVBox = -2,
  DWLOTypeHBox = -1,
  DWLOTypeNone = 0,
  DWLOTypeButton = 1,
  DWLOTypeSmallButton = 2,
  DWLOTypeLabel = 3,
  DWLOTypeEdit = 4,
  DWLOTypeCheckBox = 5,
  DWLOTypeRadioGroup = 6,
  DWLOTypeRadioButton = 7,
  DWLOTypeComboBox = 8,
  DWLOTypeListBox = 9,
  DWLOTypeProgressBar = 10,
  DWLOTypeSeparator = 11,
  DWLOTypePicture = 12,
  DWLOTypeSlider = 13,
  DWLOTypeWebView = 14,
  DWLOTypeCameraView = 15,
};

// Feature bits; their meaning depends on the type.
enum : short {
  DWLOBoxBordered = 0x01,        // HBox, VBox: a group box, titled by the text
  DWLOBoxTabPage = 0x02,         // HBox, VBox: a page of a tab control
  DWLOVertical = 0x01,           // Fill, Separator, Slider: stretches down instead of right
  DWLOButtonDefault = 0x01,      // Button: triggered by Return
  DWLOButtonCancel = 0x02,       // Button: triggered by Escape
  DWLOButtonCloses = 0x04,       // Button: a click closes the window
  DWLOLabelHyperlink = 0x01,     // Label: a link; a click reports the text as an address
  DWLOLabelExpandRight = 0x02,   // Label
  DWLOLabelExpandDown = 0x04,    // Label
  DWLOLabelCentred = 0x08,       // Label
  DWLOLabelRightAligned = 0x10,  // Label
  DWLOEditMultiLine = 0x01,      // Edit: multi-line; stretches down as well as right
  DWLOEditPassword = 0x02,       // Edit
  DWLOEditReadOnly = 0x04,       // Edit
  DWLOEditSelectAll = 0x08,      // Edit: the whole text is selected on focus
  DWLOEditTypesTab = 0x10,       // Edit: Tab types a tab character
  DWLOComboEditable = 0x01,      // ComboBox; without it a pop-up menu
  DWLOComboSorted = 0x02,        // ComboBox
  DWLOComboAutoComplete = 0x04,  // ComboBox
  DWLOComboRestricted = 0x08,    // ComboBox: restricted to the items
  DWLOPictureResource = 0x01,    // Picture: the text names a PNG resource of the bundle
};

class DWLayoutObject {
 public:
  DWLayoutObject();
  DWLayoutObject(const DWLayoutObject& other);
  DWLayoutObject& operator=(const DWLayoutObject& other);

  virtual void setType(DWLOType v) { type_ = v; }
  virtual DWLOType type() const { return type_; }
  virtual void setObjectID(int v) { objectID_ = v; }
  virtual int objectID() const { return objectID_; }
  virtual ucstring& mutableUserName() { return userName_; }
  virtual const ucstring& userName() const { return userName_; }
  virtual ucstring& mutableUserData() { return userData_; }
  virtual const ucstring& userData() const { return userData_; }
  virtual ucstring& mutableText() { return text_; }
  virtual const ucstring& text() const { return text_; }
  virtual void _setValue(int v) { value_ = v; }
  virtual int value() const { return value_; }
  virtual void _setMinValue(int v) { minValue_ = v; }
  virtual int minValue() const { return minValue_; }
  virtual void _setMaxValue(int v) { maxValue_ = v; }
  virtual int maxValue() const { return maxValue_; }
  virtual void _setFeatures(short v) { features_ = v; }
  virtual short features() const { return features_; }
  virtual ucstringlist& mutableItems() { return items_; }
  virtual const ucstringlist& items() const { return items_; }
  virtual void setEnabled(bool v) { enabled_ = v; }
  virtual bool enabled() const { return enabled_; }
  virtual void setVisible(bool v) { visible_ = v; }
  virtual bool visible() const { return visible_; }
  virtual void setTop(int v) { top_ = v; }
  virtual int top() const { return top_; }
  virtual void setLeft(int v) { left_ = v; }
  virtual int left() const { return left_; }
  virtual void setWidth(int v) { width_ = v; }
  virtual int width() const { return width_; }
  virtual void setHeight(int v) { height_ = v; }
  virtual int height() const { return height_; }
  virtual void setMinWidth(int v) { minWidth_ = v; }
  virtual int minWidth() const { return minWidth_; }
  virtual void setMinHeight(int v) { minHeight_ = v; }
  virtual int minHeight() const { return minHeight_; }
  virtual void setMaxWidth(int v) { maxWidth_ = v; }
  virtual int maxWidth() const { return maxWidth_; }
  virtual void setMaxHeight(int v) { maxHeight_ = v; }
  virtual int maxHeight() const { return maxHeight_; }
  virtual void setExpandableRight(bool v) { expandableRight_ = v; }
  virtual bool expandableRight() const { return expandableRight_; }
  virtual void setExpandableDown(bool v) { expandableDown_ = v; }
  virtual bool expandableDown() const { return expandableDown_; }
  virtual void setMoveableRight(bool v) { moveableRight_ = v; }
  virtual bool moveableRight() const { return moveableRight_; }
  virtual void setMoveableDown(bool v) { moveableDown_ = v; }
  virtual bool moveableDown() const { return moveableDown_; }
  virtual void setAssociateID(int v) { associateID_ = v; }
  virtual int associateID() const { return associateID_; }
  virtual ucstringlist& mutableContextualMenu() { return contextualMenu_; }
  virtual const ucstringlist& contextualMenu() const { return contextualMenu_; }
  virtual ucstring& mutableHint() { return hint_; }
  virtual const ucstring& hint() const { return hint_; }
  virtual void setSkipExpand(bool v) { skipExpand_ = v; }
  virtual bool skipExpand() const { return skipExpand_; }
  virtual void setRTop(int v) { rTop_ = v; }
  virtual int rTop() const { return rTop_; }
  virtual void setRLeft(int v) { rLeft_ = v; }
  virtual int rLeft() const { return rLeft_; }
  virtual void setRWidth(int v) { rWidth_ = v; }
  virtual int rWidth() const { return rWidth_; }
  virtual void setRHeight(int v) { rHeight_ = v; }
  virtual int rHeight() const { return rHeight_; }
  // Whether the r-bounds hold re-placed bounds: 0 is a real position (a tab page sits at top 0).
  virtual void setRBoundsSet(bool v) { rBoundsSet_ = v; }
  virtual bool rBoundsSet() const { return rBoundsSet_; }
  virtual void _setCollapsed(bool v) { collapsed_ = v; }
  virtual bool collapsed() const { return collapsed_; }
  virtual void setAWidth(int v) { aWidth_ = v; }
  virtual int aWidth() const { return aWidth_; }
  virtual void setAHeight(int v) { aHeight_ = v; }
  virtual int aHeight() const { return aHeight_; }
  // Declared after the accessors: the virtual slots follow the fields, the destructors last.
  virtual ~DWLayoutObject();
  // Every field back to its cleared value: type None, ids -1, value 0 of 0...100, enabled
  // and visible, no texts, no geometry.
  void clear();

  // Stores the value clamped by the current type (check box 0/1, radio group within its
  // items, combo and list box -1 or within the items, progress bar -1 or at most 100).
  void setValue(int value);
  // Store the bound and pull the value into it through setValue.
  void setMinValue(int minValue);
  void setMaxValue(int maxValue);
  // Marks the object collapsed (or not) and makes it invisible (or visible).
  void setCollapsed(bool collapsed);

  // Initialisers: clear, then type, feature bits, id and text.
  void setAsHBox(int id);
  void setAsVBox(int id);
  void setAsFill(int id, bool vertical);
  void setAsSpace(int id);
  void setAsTabControl(int id);
  void setAsTab(int id, const ucstring& title, bool vertical);
  void setAsButton(int id, const ucstring& text);
  // The text's lines (ended by CR, LF or CR LF) trimmed and joined with CR.
  void setAsLabel(int id, const ucstring& text);
  void setAsEdit(int id);
  void setAsMultiLineEdit(int id);
  void setAsCheckBox(int id, const ucstring& text);
  void setAsPicture(int id);

  // Convenience for the engine and the peer.
  bool isBox() const { return type_ == DWLOTypeHBox || type_ == DWLOTypeVBox; }
  bool isBorderedBox() const { return isBox() && (features_ & DWLOBoxBordered) != 0; }
  // The bounds the window shows: the re-placed ones once they are set, else the laid-out ones.
  int shownLeft() const { return rBoundsSet_ ? rLeft_ : left_; }
  int shownTop() const { return rBoundsSet_ ? rTop_ : top_; }
  int shownWidth() const { return rBoundsSet_ ? rWidth_ : width_; }
  int shownHeight() const { return rBoundsSet_ ? rHeight_ : height_; }

 private:
  DWLOType type_{};
  int objectID_{};
  ucstring userName_{};
  ucstring userData_{};
  ucstring text_{};
  int value_{};
  int minValue_{};
  int maxValue_{};
  short features_{};
  ucstringlist items_{};
  bool enabled_{};
  bool visible_{};
  int top_{};
  int left_{};
  int width_{};
  int height_{};
  int minWidth_{};
  int minHeight_{};
  int maxWidth_{};
  int maxHeight_{};
  bool expandableRight_{};
  bool expandableDown_{};
  bool moveableRight_{};
  bool moveableDown_{};
  int associateID_{};
  ucstringlist contextualMenu_{};
  ucstring hint_{};
  bool skipExpand_{};
  int rTop_{};
  int rLeft_{};
  int rWidth_{};
  int rHeight_{};
  bool rBoundsSet_{};
  bool collapsed_{};
  int aWidth_{};
  int aHeight_{};};

using DWLayoutTree = tree<DWLayoutObject>;
using DWLayoutIterator = DWLayoutTree::pre_order_iterator;
using DWLayoutSiblingIterator = DWLayoutTree::sibling_iterator;

// The first object in pre-order whose objectID is `id` and `*found` true (a container before
// its children); the end position (`feet`) and `*found` false when none. `found` may be null.
DWLayoutIterator DWFindLayoutObjectWithID(const DWLayoutTree& layoutTree, int id, bool* found);
