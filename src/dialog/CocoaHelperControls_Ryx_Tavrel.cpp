#include "dialog/CocoaHelperControls_Ryx_Tavrel.h"

#include <algorithm>

#include "appkit/Window.h"
#include "dialog/DWWindow.h"

using namespace appkit;

bool CustomTextField_Ryx_Tavrel::becomeFirstResponder() {
  const bool became = TextField::becomeFirstResponder();
  if (became && !_autoSelect) setSelectedRange(Range{long(stringValue().size()), 0});
  return became;
}

Object* CustomTextField_Ryx_Tavrel::textViewMenuForEvent(Object* menu) {
  if (auto* d = dynamic_cast<CustomTextFieldDelegate_Ryx_Tavrel*>(_customDelegate))
    d->customTextField_Ryx_Tavrel_updateContextualMenu(this, menu);
  return menu;
}

HyperlinkLabel_Ryx_Tavrel::HyperlinkLabel_Ryx_Tavrel(const Rect& frame) : TextField(frame) {
  setEditable(false);
  setSelectable(false);
}

void HyperlinkLabel_Ryx_Tavrel::setStringValue(const String& value) {
  setAttributedStringValue(value, TextAttributes{Color::blue(), 1});
}

void HyperlinkLabel_Ryx_Tavrel::mouseUp() {
  if (auto* d = dynamic_cast<HyperlinkLabelDelegate_Ryx_Tavrel*>(delegate())) d->hyperlinkLabelClick_Ryx_Tavrel(this);
}

void FocusScrollView_Ryx_Tavrel::setShowsFocusRing(bool on) {
  _showsFocusRing = on;
  _shouldDrawFocusRing = false;
  _lastResponder = nullptr;
}

bool FocusScrollView_Ryx_Tavrel::needsDisplay() const {
  if (!_showsFocusRing) return ScrollView::needsDisplay();
  Window* w = window();
  Responder* responder = nullptr;
  bool ring = false;
  if (w && w->isKeyWindow()) {
    responder = w->firstResponder();
    if (responder == _lastResponder) return ScrollView::needsDisplay();
    auto* view = dynamic_cast<View*>(responder);
    ring = view && view->isDescendantOf(this);
  } else {
    if (!_lastResponder) return ScrollView::needsDisplay();
  }
  _shouldDrawFocusRing = ring;
  _lastResponder = responder;
  return true;
}

void FocusScrollView_Ryx_Tavrel::tile() {
  ScrollView::tile();
  setClipFrame(insetRect(clipFrame(), 1.0, 1.0));
}

void CustomTabViewItem_Ryx_Tavrel::setEnabled(bool enabled) {
  if (!view()) return;
  for (View* subview : view()->subviews()) {
    if (auto* control = dynamic_cast<Control*>(subview)) control->setEnabled(enabled);
    else if (auto* tabs = dynamic_cast<CustomTabView_Ryx_Tavrel*>(subview)) tabs->setEnabled(enabled);
    subview->setNeedsDisplay(true);
  }
}

void CustomTabView_Ryx_Tavrel::setEnabled(bool enabled) {
  for (TabViewItem* item : tabViewItems())
    if (auto* custom = dynamic_cast<CustomTabViewItem_Ryx_Tavrel*>(item)) custom->setEnabled(enabled);
  setNeedsDisplay(true);
}

bool KeyFilter_Ryx_Tavrel::isPartialStringValid(String* partial, Range* proposedSelection, const String&,
                                                Range, String*) const {
  if (!_controller || _objectID == 0 || !partial) return true;
  ucstring text = fromAppKitString(*partial);
  bool valid = true;
  // Units refused before the proposed caret move it back by as many.
  long caret = proposedSelection ? proposedSelection->location : 0;
  for (size_t i = 0; i < text.size();) {
    bool accept = true;
    const auto unit = static_cast<unsigned short>(text[i]);
    if (_objectType == 4) _controller->editKeyPress(_objectID, unit, 0, &accept);
    else if (_objectType == 8) _controller->comboBoxKeyPress(_objectID, unit, 0, &accept);
    if (accept) {
      ++i;
    } else {
      if (long(i) < caret) --caret;
      text.erase(i, 1);
      valid = false;
    }
  }
  if (valid) return true;
  *partial = toAppKitString(text);
  if (proposedSelection) {
    // The selection must lie inside the shortened text.
    const long size = long(text.size());
    const long location = std::clamp(caret, 0L, size);
    *proposedSelection = Range{location, std::clamp(proposedSelection->length, 0L, size - location)};
  }
  return false;
}

namespace {

char16_t foldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c - u'A' + u'a');
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
  return c;
}

bool containsIgnoringCase(const String& haystack, const String& needle) {
  if (needle.size() > haystack.size()) return false;
  for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
    size_t i = 0;
    while (i < needle.size() && foldCase(haystack[start + i]) == foldCase(needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

}  // namespace

const std::vector<String>& ComboBoxInfo_Ryx_Tavrel::filterItemsWithString(const String& text) {
  _filteredItems.clear();
  for (const String& item : _items)
    if (text.empty() || text == u" " || containsIgnoringCase(item, text)) _filteredItems.push_back(item);
  return _filteredItems;
}
