/*
 * Resets, initialises and clamps the nodes of a layout tree, and looks one up by id. The setAs
 * initialisers go through initialise, which clears the object before it sets type, feature bits
 * and id, so nothing of its earlier use survives. The clamp in setValue depends on the current
 * type and items, so both have to be in place before a value is set.
 */
#include "dialog/DWLayoutObject.h"

DWLayoutObject::DWLayoutObject() { clear(); }

DWLayoutObject::DWLayoutObject(const DWLayoutObject& other) = default;

DWLayoutObject& DWLayoutObject::operator=(const DWLayoutObject& other) = default;

DWLayoutObject::~DWLayoutObject() = default;

void DWLayoutObject::clear() {
  // The type goes first: setMinValue below reaches setValue, which clamps by the current type, and
  // type None stores the value as it comes.
  setType(DWLOTypeNone);
  setObjectID(-1);
  mutableUserName().clear();
  mutableUserData().clear();
  mutableText().clear();
  _setValue(-1);
  setMinValue(0);  // lifts the value to 0
  setMaxValue(100);
  _setFeatures(0);
  mutableItems().clear();
  setEnabled(true);
  setVisible(true);
  setTop(0);
  setLeft(0);
  setWidth(0);
  setHeight(0);
  setMinWidth(0);
  setMinHeight(0);
  setMaxWidth(0);
  setMaxHeight(0);
  setExpandableRight(false);
  setExpandableDown(false);
  setMoveableRight(false);
  setMoveableDown(false);
  setAssociateID(-1);
  mutableContextualMenu().clear();
  mutableHint().clear();
  setSkipExpand(false);
  setRTop(0);
  setRLeft(0);
  setRWidth(0);
  setRHeight(0);
  setRBoundsSet(false);
  _setCollapsed(false);
  setAWidth(0);
  setAHeight(0);
}

void DWLayoutObject::setValue(int v) {
  const int count = static_cast<int>(items().size());
  switch (type()) {
    case DWLOTypeCheckBox:
      v = v > 0 ? 1 : 0;
      break;
    case DWLOTypeRadioGroup:
    case DWLOTypeRadioController:
      v = v <= 0 ? 0 : (v < count ? v : count - 1);
      break;
    case DWLOTypeComboBox:
    case DWLOTypeListBox:
      // With 3 items, 5 becomes 2 and -4 becomes -1; with an empty list the result is -1, so fill
      // the items first.
      v = v < 0 ? -1 : (v < count ? v : count - 1);
      break;
    case DWLOTypeProgressBar:
      v = v < 0 ? -1 : (v > 100 ? 100 : v);
      break;
    default:
      break;
  }
  _setValue(v);
}

void DWLayoutObject::setMinValue(int v) {
  _setMinValue(v);
  // The value moves only when it lies below the new bound; setValue itself does not consult the
  // bounds.
  if (value() < v) setValue(v);
}

void DWLayoutObject::setMaxValue(int v) {
  _setMaxValue(v);
  if (value() > v) setValue(v);
}

void DWLayoutObject::setCollapsed(bool v) {
  _setCollapsed(v);
  // Overwrites the visibility: expanding shows the object even if setVisible(false) had hidden it
  // before.
  setVisible(!v);
}

namespace {
void initialise(DWLayoutObject* object, DWLOType type, short features, int id) {
  // clear also empties the text, so the callers assign theirs only after this returns.
  object->clear();
  object->setType(type);
  object->_setFeatures(features);
  object->setObjectID(id);
}
}  // namespace

void DWLayoutObject::setAsHBox(int id) { initialise(this, DWLOTypeHBox, 0, id); }

void DWLayoutObject::setAsVBox(int id) { initialise(this, DWLOTypeVBox, 0, id); }

void DWLayoutObject::setAsFill(int id, bool vertical) {
  initialise(this, DWLOTypeFill, vertical ? DWLOVertical : 0, id);
}

void DWLayoutObject::setAsSpace(int id) { initialise(this, DWLOTypeSpace, 0, id); }

void DWLayoutObject::setAsTabControl(int id) { initialise(this, DWLOTypeTabControl, 0, id); }

void DWLayoutObject::setAsTab(int id, const ucstring& title, bool vertical) {
  initialise(this, vertical ? DWLOTypeVBox : DWLOTypeHBox, DWLOBoxTabPage, id);
  mutableText() = title;
}

void DWLayoutObject::setAsButton(int id, const ucstring& text) {
  initialise(this, DWLOTypeButton, 0, id);
  mutableText() = text;
}

void DWLayoutObject::setAsLabel(int id, const ucstring& text) {
  initialise(this, DWLOTypeLabel, 0, id);
  ucstringlist lines;
  stringlistSplitStringByLines(&lines, text, StringLineEndingTypeNone, StringListTrimLineTypeBoth);
  mutableText() = stringlistJoinWithLineEnding(lines, StringLineEndingTypeCR);
}

void DWLayoutObject::setAsEdit(int id) { initialise(this, DWLOTypeEdit, DWLOEditSelectAll, id); }

void DWLayoutObject::setAsMultiLineEdit(int id) {
  initialise(this, DWLOTypeEdit, DWLOEditMultiLine | DWLOEditTypesTab, id);
}

void DWLayoutObject::setAsCheckBox(int id, const ucstring& text) {
  initialise(this, DWLOTypeCheckBox, 0, id);
  mutableText() = text;
}

void DWLayoutObject::setAsPicture(int id) { initialise(this, DWLOTypePicture, 0, id); }

// An id of -1 matches the first object that was never given one; test `found` or compare with the
// end before dereferencing.
DWLayoutIterator DWFindLayoutObjectWithID(const DWLayoutTree& layoutTree, int id, bool* found) {
  for (DWLayoutIterator it = layoutTree.begin(); it != layoutTree.end(); ++it) {
    if (it->objectID() == id) {
      if (found) *found = true;
      return it;
    }
  }
  if (found) *found = false;
  return layoutTree.end();
}
