// The window peer's making of controls: one Cocoa control (or none) per layout object, by type.
#include <algorithm>
#include <memory>

#include "core/log/DebugLog.h"
#include "core/text/StringList.h"
#include "core/text/StringUtilities.h"
#include "dialog/DWPicture.h"
#include "dialog/DynamicCocoaWindow_Ryx_Tavrel.h"
#include "mac/Bundle.h"

using namespace appkit;

struct DynamicCocoaWindow_Ryx_Tavrel::Creation {
  std::unique_ptr<FunctionDebug> scope;

  Creation() {
    if (!debugMode() || !extraDebugInfo()) return;
    try {
      scope.reset(new FunctionDebug("_CommonEx/GUI/DW_Window_Mac", __LINE__, "createControls"));
    } catch (...) {
      // The controls are made without a scope.
    }
  }
  void line(unsigned lineNumber, const std::string& text) {
    if (scope && extraDebugInfo()) scope->output(lineNumber, text);
  }
  void line(unsigned lineNumber, const std::string& text, const ucstring& tail) {
    if (scope && extraDebugInfo()) scope->output(lineNumber, ucstringFromUTF8String(text) + tail);
  }
};

namespace {

std::string idText(const DWLayoutObject& o) { return stringFromInteger(o.objectID()); }

// The control's rectangle in its parent: the re-placed bounds once set, else each of the four
// from the re-placed value when it is not 0 and from the laid-out one otherwise.
Rect controlRect(const DWLayoutObject& o) {
  if (o.rBoundsSet()) return {double(o.rLeft()), double(o.rTop()), double(o.rWidth()), double(o.rHeight())};
  return {double(o.rLeft() ? o.rLeft() : o.left()), double(o.rTop() ? o.rTop() : o.top()),
          double(o.rWidth() ? o.rWidth() : o.width()), double(o.rHeight() ? o.rHeight() : o.height())};
}

// The finishing steps shared by most recipes.
void finish(View* v, const DWLayoutObject& o, View* parent, bool enable = true) {
  if (enable)
    if (auto* c = dynamic_cast<Control*>(v)) c->setEnabled(o.enabled());
  v->setHidden(!o.visible());
  if (!o.hint().empty()) v->setToolTip(toAppKitString(o.hint()));
  if (parent) parent->addSubview(v);
}

void setToolTipAndHidden(View* v, const DWLayoutObject& o) {
  v->setHidden(!o.visible());
  if (!o.hint().empty()) v->setToolTip(toAppKitString(o.hint()));
}

}  // namespace

void DynamicCocoaWindow_Ryx_Tavrel::createChildren(DWLayoutIterator position, View* parent) {
  for (auto child = position.begin(); child != position.end(); ++child)
    createControls(DWLayoutIterator(child), parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createControls(DWLayoutIterator position, View* parent) {
  Creation c;
  DWLayoutObject& o = *position;
  switch (o.type()) {
    case DWLOTypeRadioController:
    case DWLOTypeSpace:
    case DWLOTypeFill:
      c.line(__LINE__, "RadioController, Fill, or Space");
      return;
    case DWLOTypeHBox:
    case DWLOTypeVBox:
      createBox(c, position, parent);
      return;
    case DWLOTypeTabControl:
      createTabControl(c, position, parent);
      return;
    case DWLOTypeButton: c.line(__LINE__, "Button"); createButton(c, o, parent, false); return;
    case DWLOTypeSmallButton: c.line(__LINE__, "SmallButton"); createButton(c, o, parent, true); return;
    case DWLOTypeLabel: c.line(__LINE__, "Label"); createLabel(c, o, parent); return;
    case DWLOTypeEdit: c.line(__LINE__, "Edit"); createEdit(c, o, parent); return;
    case DWLOTypeCheckBox: c.line(__LINE__, "CheckBox"); createCheckBox(c, o, parent); return;
    case DWLOTypeRadioGroup: c.line(__LINE__, "RadioGroup"); createRadioGroup(c, o, parent); return;
    case DWLOTypeRadioButton: c.line(__LINE__, "RadioButton"); createRadioButton(c, o, parent); return;
    case DWLOTypeComboBox: c.line(__LINE__, "ComboBox"); createComboBox(c, o, parent); return;
    case DWLOTypeListBox: c.line(__LINE__, "ListBox"); createListBox(c, o, parent); return;
    case DWLOTypeProgressBar: c.line(__LINE__, "ProgressBar"); createProgressBar(c, o, parent); return;
    case DWLOTypeSeparator: c.line(__LINE__, "Separator"); createSeparator(c, o, parent); return;
    case DWLOTypePicture: c.line(__LINE__, "Picture"); createPicture(c, o, parent); return;
    case DWLOTypeSlider: c.line(__LINE__, "Slider"); createSlider(c, o, parent); return;
    case DWLOTypeWebView: c.line(__LINE__, "WebView"); createWebView(c, o, parent); return;
    case DWLOTypeCameraView: c.line(__LINE__, "CameraView"); createCameraView(c, o, parent); return;
    default:
      c.line(__LINE__, "Unknown control type: " + stringFromInteger(o.type()) + "; ID: " + idText(o) + "; ",
             o.text());
      return;
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::createBox(Creation& c, DWLayoutIterator position, View* parent) {
  DWLayoutObject& o = *position;
  c.line(__LINE__, "HBox or VBox");
  if (position.number_of_children() == 0) return;
  if (!(o.features() & DWLOBoxBordered)) {
    createChildren(position, parent);
    return;
  }
  c.line(__LINE__, " -- with a border");
  const Rect rect = controlRect(o);
  auto* group = make<FlippedNSView_Ryx_Tavrel>(rect);
  if (!group) {
    c.line(__LINE__, "Could not create Group Box View: " + idText(o) + "; ", o.text());
    createChildren(position, parent);
    return;
  }
  Box* box = make<Box>(rect);
  if (!box) {
    c.line(__LINE__, "Could not create Group Box: " + idText(o) + "; ", o.text());
    group->release();
    createChildren(position, parent);
    return;
  }
  registerControl(o.objectID(), box);
  if (!o.text().empty())
    box->setTitle(toAppKitString(o.text()));
  else
    box->setTitlePosition(kNoTitle);
  box->setContentView(group);
  setToolTipAndHidden(box, o);
  if (parent) parent->addSubview(box);
  createChildren(position, group);
}

void DynamicCocoaWindow_Ryx_Tavrel::createTabControl(Creation& c, DWLayoutIterator position, View* parent) {
  DWLayoutObject& o = *position;
  c.line(__LINE__, "TabControl");
  if (position.number_of_children() == 0) return;
  const Rect frame = insetRect(controlRect(o), -6, -6);
  auto* tabs = make<CustomTabView_Ryx_Tavrel>(frame);
  if (!tabs) {
    c.line(__LINE__, "Could not create Tab View: " + idText(o));
    return;
  }
  registerControl(o.objectID(), tabs);
  for (auto page = position.begin(); page != position.end(); ++page) {
    auto* pageView = make<FlippedNSView_Ryx_Tavrel>(Rect{0, 0, frame.width, frame.height});
    if (!pageView) {
      c.line(__LINE__, "Could not create Tab View Item View: " + stringFromInteger(page->objectID()) + "; ",
             page->text());
      continue;
    }
    auto* item = make<CustomTabViewItem_Ryx_Tavrel>(long(page->objectID()));
    if (!item) {
      c.line(__LINE__, "Could not create Tab View Item: " + stringFromInteger(page->objectID()) + "; ",
             page->text());
      pageView->release();
      continue;
    }
    registerControl(page->objectID(), item);
    item->setLabel(toAppKitString(page->text()));
    item->setView(pageView);
    tabs->addTabViewItem(item);
    createChildren(DWLayoutIterator(page), pageView);
  }
  // The value counts tabs from 1; one beyond the pages shows the first rather than failing.
  const long index = long(o.value()) - 1;
  if (tabs->numberOfTabViewItems() > 0)
    tabs->selectTabViewItemAtIndex(index >= 0 && index < tabs->numberOfTabViewItems() ? index : 0);
  tabs->setDelegate(this);
  tabs->setEnabled(o.enabled());
  // The controls exist by now, each enabled as its object asks; the tab view leaves them so.
  if (o.enabled()) keepDisabledControlsDisabled(position);
  tabs->setHidden(!o.visible());
  if (parent) parent->addSubview(tabs);
}

void DynamicCocoaWindow_Ryx_Tavrel::createButton(Creation& c, const DWLayoutObject& o, View* parent,
                                                 bool small) {
  const Rect r = controlRect(o);
  const Rect frame = small ? Rect{r.x - 3, r.y - 3, r.width + 4, r.height + 4} : insetRect(r, -6, -6);
  Button* button = make<Button>(frame);
  if (!button) {
    c.line(__LINE__, std::string(small ? "Could not create Small Button: " : "Could not create Button: ") +
                         idText(o) + "; ",
           o.text());
    return;
  }
  registerControl(o.objectID(), button);
  button->setTag(o.objectID());
  button->setTitle(toAppKitString(o.text()));
  button->setButtonType(kMomentaryPushInButton);
  button->setBezelStyle(small ? kSmallSquareBezelStyle : kRoundedBezelStyle);
  if (!small) {
    if (o.features() & DWLOButtonDefault)
      button->setKeyEquivalent(u"\r");
    else if (o.features() & DWLOButtonCancel)
      button->setKeyEquivalent(u"\x1b");
  }
  button->setTarget(this);
  button->setAction("buttonPress:");
  finish(button, o, parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createLabel(Creation& c, const DWLayoutObject& o, View* parent) {
  const Rect rect = controlRect(o);
  const int alignment = (o.features() & DWLOLabelCentred)        ? kCenterTextAlignment
                        : (o.features() & DWLOLabelRightAligned) ? kRightTextAlignment
                                                                 : -1;
  if (o.features() & DWLOLabelHyperlink) {
    c.line(__LINE__, " -- hyperlink label");
    auto* label = make<HyperlinkLabel_Ryx_Tavrel>(rect);
    if (!label) {
      c.line(__LINE__, "Could not create Hyperlink Label: " + idText(o) + "; ", o.text());
      return;
    }
    registerControl(o.objectID(), label);
    label->setTag(o.objectID());
    label->setStringValue(toAppKitString(o.text()));
    if (alignment >= 0) label->setAlignment(alignment);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setDelegate(this);
    label->resetCursorRects();
    finish(label, o, parent);
    return;
  }
  c.line(__LINE__, " -- normal label");
  TextField* label = make<TextField>(rect);
  if (!label) {
    c.line(__LINE__, "Could not create Label: " + idText(o) + "; ", o.text());
    return;
  }
  registerControl(o.objectID(), label);
  label->setTag(o.objectID());
  label->setUsesSingleLineMode(false);
  label->setWraps(true);
  label->setStringValue(toAppKitString(o.text()));
  label->setFrameSize(rect.size());
  if (alignment >= 0) label->setAlignment(alignment);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setEditable(false);
  label->setSelectable(false);
  finish(label, o, parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createEdit(Creation& c, const DWLayoutObject& o, View* parent) {
  _needsEditMenu = true;
  const Rect rect = controlRect(o);
  if (o.features() & DWLOEditMultiLine) {
    c.line(__LINE__, " -- multi-line");
    auto* scroll = make<FocusScrollView_Ryx_Tavrel>(rect);
    if (!scroll) {
      c.line(__LINE__, "Could not create ScrollView for Multi Line Edit: " + idText(o) + "; ", o.text());
      return;
    }
    registerControl(o.objectID() + kMultiLineScrollOffset, scroll);
    scroll->setTag(o.objectID());
    scroll->setShowsFocusRing(true);
    TextView* text = make<TextView>(Rect{0, 0, rect.width, rect.height});
    if (!text) {
      c.line(__LINE__, "Could not create Multi Line Edit: " + idText(o) + "; ", o.text());
      return;
    }
    registerControl(o.objectID(), text);
    text->setString(toAppKitString(stringlistJoinWithLineEnding(o.items(), StringLineEndingTypeCR)));
    if (o.features() & DWLOEditReadOnly) text->setEditable(false);
    text->setRichText(false);
    text->setDelegate(this);
    setToolTipAndHidden(text, o);
    scroll->setDocumentView(text);
    scroll->setHasVerticalScroller(true);
    if (parent) parent->addSubview(scroll);
    return;
  }
  c.line(__LINE__, " -- single line");
  const Rect frame{rect.x, rect.y - 2, rect.width, rect.height + 4};
  if (o.features() & DWLOEditPassword) {
    c.line(__LINE__, " -- -- password");
    SecureTextField* field = make<SecureTextField>(frame);
    if (!field) {
      c.line(__LINE__, "Could not create Password Edit: " + idText(o));
      return;
    }
    registerControl(o.objectID(), field);
    field->setTag(o.objectID());
    field->setStringValue(toAppKitString(o.text()));
    field->setDelegate(this);
    finish(field, o, parent);
    return;
  }
  c.line(__LINE__, " -- -- normal");
  auto* field = make<CustomTextField_Ryx_Tavrel>(frame);
  if (!field) {
    c.line(__LINE__, "Could not create Single Line Edit: " + idText(o) + "; ", o.text());
    return;
  }
  registerControl(o.objectID(), field);
  field->setTag(o.objectID());
  field->setStringValue(toAppKitString(o.text()));
  if (o.features() & DWLOEditReadOnly) {
    field->setEditable(false);
    field->setSelectable(true);
  }
  if (!(o.features() & DWLOEditSelectAll)) field->setAutoSelect(false);
  field->setDelegate(this);
  field->setCustomDelegate(this);
  if (auto* filter = make<KeyFilter_Ryx_Tavrel>()) {
    filter->setController(_controller);
    filter->setObjectType(o.type());
    filter->setObjectID(o.objectID());
    field->setFormatter(filter);
    filter->release();  // the field keeps it
  }
  finish(field, o, parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createCheckBox(Creation& c, const DWLayoutObject& o, View* parent) {
  Button* box = make<Button>(controlRect(o));
  if (!box) {
    c.line(__LINE__, "Could not create CheckBox: " + idText(o) + "; ", o.text());
    return;
  }
  registerControl(o.objectID(), box);
  box->setTag(o.objectID());
  box->setTitle(toAppKitString(o.text()));
  box->setButtonType(kSwitchButton);
  box->setState(o.value() > 0 ? kOnState : kOffState);
  box->setTarget(this);
  box->setAction("checkBoxClick:");
  finish(box, o, parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createRadioButton(Creation& c, const DWLayoutObject& o, View* parent) {
  Button* radio = make<Button>(controlRect(o));
  if (!radio) {
    c.line(__LINE__, "Could not create Radio Button: " + idText(o) + "; ", o.text());
    return;
  }
  registerControl(o.objectID(), radio);
  radio->setTag(o.objectID());
  bool checked = false;
  if (o.associateID() != 0 && _layout) {
    bool found = false;
    const DWLayoutIterator group = _layout->findLayoutObjectWithID(o.associateID(), &found);
    if (found && group->type() == DWLOTypeRadioController) {
      const long index =
          stringlistIndexOfString(group->items(), ucstringFromUTF8String(idText(o)), false);
      checked = index >= 0 && index == group->value();
    }
  }
  radio->setTitle(toAppKitString(o.text()));
  radio->setButtonType(kRadioButton);
  radio->setState(checked ? kOnState : kOffState);
  radio->setTarget(this);
  radio->setAction("radioButtonClick:");
  finish(radio, o, parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createRadioGroup(Creation& c, const DWLayoutObject& o, View* parent) {
  const Rect rect = controlRect(o);
  auto* group = make<FlippedNSView_Ryx_Tavrel>(rect);
  if (!group) {
    c.line(__LINE__, "Could not create view for RadioGroup: " + idText(o) + "; ", o.text());
    return;
  }
  ButtonCell* prototype = make<ButtonCell>();
  if (!prototype) {
    c.line(__LINE__, "Could not create prototype buttoncell for RadioGroup: " + idText(o) + "; ", o.text());
    group->release();
    return;
  }
  prototype->setTitle(u"Radio Button");
  prototype->setButtonType(kRadioButton);
  Matrix* matrix = make<Matrix>(Rect{6, 10, rect.width, rect.height}, kRadioModeMatrix, prototype,
                                long(o.items().size()), 1L);
  prototype->release();
  if (!matrix) {
    c.line(__LINE__, "Could not create matrix for RadioGroup: " + idText(o) + "; ", o.text());
    group->release();
    return;
  }
  registerControl(o.objectID(), matrix);
  matrix->setTag(o.objectID());
  for (size_t i = 0; i < o.items().size() && i < matrix->cells().size(); ++i) {
    ButtonCell* cell = matrix->cells()[i];
    cell->setTitle(toAppKitString(o.items()[i]));
    cell->setState(long(i) == o.value() ? kOnState : kOffState);
    cell->setTag(long(i));
  }
  matrix->setTarget(this);
  matrix->setAction("radioGroupClick:");
  matrix->setEnabled(o.enabled());
  setToolTipAndHidden(matrix, o);
  group->addSubview(matrix);
  Box* box = make<Box>(rect);
  if (!box) {
    c.line(__LINE__, "Could not create group box for RadioGroup: " + idText(o) + "; ", o.text());
    matrix->release();
    group->release();
    return;
  }
  registerControl(o.objectID() + kRadioGroupBoxOffset, box);
  box->setTitle(toAppKitString(o.text()));
  box->setContentView(group);
  if (parent) parent->addSubview(box);
}

void DynamicCocoaWindow_Ryx_Tavrel::createComboBox(Creation& c, DWLayoutObject& o, View* parent) {
  const Rect rect = controlRect(o);
  ucstringlist shown = o.items();
  if (o.features() & DWLOComboSorted) stringlistSort(&shown, false);
  if (o.features() & DWLOComboEditable) {
    c.line(__LINE__, " -- with an editable field");
    _needsEditMenu = true;
    ComboBox* combo = make<ComboBox>(Rect{rect.x, rect.y - 2, rect.width, rect.height + 4});
    if (!combo) {
      c.line(__LINE__, "Could not create ComboBox: " + idText(o) + "; ", o.text());
      return;
    }
    registerControl(o.objectID(), combo);
    combo->setTag(o.objectID());
    auto* info = make<ComboBoxInfo_Ryx_Tavrel>();
    if (info) {
      if (auto old = _comboBoxes.find(o.objectID()); old != _comboBoxes.end()) old->second->release();
      _comboBoxes[o.objectID()] = info;
      for (const ucstring& item : shown) info->items().push_back(toAppKitString(item));
      info->reset();
    }
    if (o.features() & DWLOComboAutoComplete) {
      combo->setCompletes(true);
      if (info) info->setAutoCompletes(true);
    }
    combo->setUsesDataSource(true);
    combo->setDataSource(this);
    combo->setDelegate(this);
    combo->setTarget(this);
    combo->setAction("comboBoxChange:");
    if (auto* filter = make<KeyFilter_Ryx_Tavrel>()) {
      filter->setController(_controller);
      filter->setObjectType(o.type());
      filter->setObjectID(o.objectID());
      combo->setFormatter(filter);
      filter->release();
    }
    const ucstringlist& items = o.items();
    ucstring text = o.text();
    if (text.empty() && o.value() >= 0 && o.value() < int(items.size())) text = items[o.value()];
    if ((o.features() & DWLOComboRestricted) && !items.empty() &&
        (text.empty() || stringlistIterOfString(items, text, false) == items.end()))
      text = items.front();
    combo->setStringValue(toAppKitString(text));
    finish(combo, o, parent);
    return;
  }
  c.line(__LINE__, " -- normal");
  PopUpButton* popUp = make<PopUpButton>(insetRect(rect, -3, -3), false);
  if (!popUp) {
    c.line(__LINE__, "Could not create ComboBox: " + idText(o) + "; ", o.text());
    return;
  }
  registerControl(o.objectID(), popUp);
  popUp->setTag(o.objectID());
  o.mutableItems() = shown;
  for (const ucstring& item : shown) popUp->addItemWithTitle(toAppKitString(item));
  // An index beyond the items selects the first rather than failing.
  const long value = o.value();
  popUp->selectItemAtIndex(value >= -1 && value < popUp->numberOfItems() ? value
                                                                         : popUp->numberOfItems() > 0 ? 0 : -1);
  popUp->setTarget(this);
  popUp->setAction("comboBoxChange:");
  finish(popUp, o, parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createListBox(Creation& c, DWLayoutObject& o, View* parent) {
  const Rect rect = controlRect(o);
  auto* scroll = make<FocusScrollView_Ryx_Tavrel>(rect);
  if (!scroll) {
    c.line(__LINE__, "Could not create ScrollView for ListBox: " + idText(o));
    return;
  }
  registerControl(o.objectID() + kListBoxScrollOffset, scroll);
  scroll->setTag(o.objectID());
  scroll->setShowsFocusRing(true);
  TableView* table = make<TableView>(Rect{0, 0, rect.width, rect.height});
  if (!table) {
    c.line(__LINE__, "Could not create ListBox: " + idText(o));
    return;
  }
  registerControl(o.objectID(), table);
  table->setTag(o.objectID());
  if (TableColumn* column = make<TableColumn>(u"column1")) {
    column->setWidth(rect.width);
    table->addTableColumn(column);
    column->release();
  }
  table->setHeaderView(nullptr);
  scroll->setBackgroundColor(Color::white());
  scroll->setDrawsBackground(true);
  table->setBackgroundColor(Color::white());
  table->setUsesAlternatingRowBackgroundColors(false);
  table->setDelegate(this);
  table->setDataSource(this);
  if (o.features() & 0x02) {
    ucstringlist sorted = o.items();
    stringlistSort(&sorted, false);
    o.mutableItems() = sorted;
  }
  table->reloadData();
  table->setAllowsMultipleSelection(o.features() & 0x01);
  table->setAllowsEmptySelection(true);
  table->setSelectionHighlightStyle(1);
  table->setTarget(this);
  table->setAction("listBoxClick:");
  table->setDoubleAction("listBoxDoubleClick:");
  table->setEnabled(o.enabled());
  setToolTipAndHidden(table, o);
  scroll->setDocumentView(table);
  scroll->setHasVerticalScroller(true);
  if (parent) parent->addSubview(scroll);
}

void DynamicCocoaWindow_Ryx_Tavrel::createProgressBar(Creation& c, const DWLayoutObject& o, View* parent) {
  ProgressIndicator* bar = make<ProgressIndicator>(controlRect(o));
  if (!bar) {
    c.line(__LINE__, "Could not create ProgressBar: " + idText(o));
    return;
  }
  registerControl(o.objectID(), bar);
  bar->setMinValue(0.0);
  bar->setMaxValue(100.0);
  if (o.value() < 0) {
    bar->setDoubleValue(0.0);
    bar->setIndeterminate(true);
    bar->startAnimation(nullptr);
  } else {
    bar->stopAnimation(nullptr);
    bar->setIndeterminate(false);
    bar->setDoubleValue(o.value());
  }
  bar->setDisplayedWhenStopped(true);
  bar->setStyle(kProgressIndicatorBarStyle);
  finish(bar, o, parent, false);
}

void DynamicCocoaWindow_Ryx_Tavrel::createSeparator(Creation& c, const DWLayoutObject& o, View* parent) {
  Box* line = make<Box>(controlRect(o));
  if (!line) {
    c.line(__LINE__, "Could not create Separator: " + idText(o));
    return;
  }
  registerControl(o.objectID(), line);
  line->setBoxType(kBoxSeparator);
  finish(line, o, parent, false);
}

void DynamicCocoaWindow_Ryx_Tavrel::createSlider(Creation& c, const DWLayoutObject& o, View* parent) {
  Slider* slider = make<Slider>(controlRect(o));
  if (!slider) {
    c.line(__LINE__, "Could not create Slider: " + idText(o));
    return;
  }
  registerControl(o.objectID(), slider);
  slider->setTag(o.objectID());
  slider->setMinValue(o.minValue());
  slider->setMaxValue(o.maxValue());
  slider->setDoubleValue(o.value());
  slider->setNumberOfTickMarks(10);
  finish(slider, o, parent);
}

void DynamicCocoaWindow_Ryx_Tavrel::createPicture(Creation& c, const DWLayoutObject& o, View* parent) {
  std::string error;
  std::string path;
  Image* image = nullptr;
  ImageView* view = nullptr;
  if (!(o.features() & DWLOPictureResource)) error = "Non-resource picture loading is not implemented";
  if (error.empty()) {
    // The layout engine sized the picture from the file this same lookup finds.
    DWPictureLookupFailure failure = DWPictureLookupFailure::None;
    const CFURLRef url = dwCopyPictureResourceURL(o.text(), &failure);
    if (CFStringRef text = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr) {
      path = ucstringToUTF8String(ucstringFromCFStringRef(text));
      CFRelease(text);
    }
    if (url) CFRelease(url);
    switch (failure) {
      case DWPictureLookupFailure::BundleID: error = "Error generating bundle ID"; break;
      case DWPictureLookupFailure::Bundle: error = "Could not find bundle"; break;
      case DWPictureLookupFailure::ResourceName: error = "Error generating resource name"; break;
      case DWPictureLookupFailure::Resource:
      case DWPictureLookupFailure::None:
        if (path.empty()) error = "Resource not found";
        break;
    }
  }
  if (error.empty() && !(image = Image::createByReferencingFile(path))) error = "Could not load image";
  if (error.empty() && !(view = make<ImageView>(controlRect(o)))) error = "Could not create Picture View";
  if (error.empty()) {
    registerControl(o.objectID(), view);
    view->setTag(o.objectID());
    view->setImage(image);
    if (o.features() & 0x02) view->setImageScaling(kImageScaleAxesIndependently);
    finish(view, o, parent);
  } else {
    c.line(__LINE__, "Could not create Picture: " + idText(o) + "; ",
           o.text() + u"; "_uc + ucstringFromUTF8String(error));
  }
  if (image) image->release();
}

void DynamicCocoaWindow_Ryx_Tavrel::createWebView(Creation&, const DWLayoutObject& o, View* parent) {
  _needsEditMenu = true;
  WebView* web = make<WebView>(controlRect(o));
  if (!web) return;
  registerControl(o.objectID(), web);
  if (!o.text().empty())
    web->setMainFrameURL(toAppKitString(o.text()));
  else if (stringlistIsBlank(o.items()))
    web->setMainFrameURL(u"about:blank");
  else
    web->loadHTMLString(toAppKitString(stringlistJoinWithLineEnding(o.items(), StringLineEndingTypeCR)), {});
  finish(web, o, parent, false);
}

void DynamicCocoaWindow_Ryx_Tavrel::createCameraView(Creation& c, const DWLayoutObject& o, View* parent) {
  c.line(__LINE__, "getting video devices");
  // A second camera view replaces the first one's capture objects.
  for (CaptureDevice* device : _cameraViewDevices) device->release();
  _cameraViewDevices = CaptureDevice::inputDevicesWithMediaType(kMediaTypeVideo);
  for (CaptureDevice* device : CaptureDevice::inputDevicesWithMediaType(kMediaTypeMuxed))
    _cameraViewDevices.push_back(device);
  for (CaptureDevice* device : _cameraViewDevices) device->retain();
  c.line(__LINE__, "number found: " + stringFromInteger(long(_cameraViewDevices.size())));
  CaptureDevice* device = _cameraViewDevices.empty() ? nullptr : _cameraViewDevices.front();
  CaptureView* view = make<CaptureView>(controlRect(o));
  if (!view) {
    c.line(__LINE__, "Could not create CameraView: " + idText(o) + "; ", o.text());
    return;
  }
  registerControl(o.objectID(), view);
  c.line(__LINE__, "creating capture session");
  if (_cameraViewSession) _cameraViewSession->release();
  _cameraViewSession = make<CaptureSession>();
  c.line(__LINE__, "attaching session to camera view");
  view->setCaptureSession(_cameraViewSession);
  view->setDelegate(this);
  if (device && _cameraViewSession) {
    c.line(__LINE__, "attaching input");
    if (!device->open()) {
      c.line(__LINE__, "Couldn't open input device");
    } else {
      if (_cameraViewInput) _cameraViewInput->release();
      _cameraViewInput = make<CaptureDeviceInput>(device);
      if (!_cameraViewSession->addInput(_cameraViewInput, nullptr)) {
        c.line(__LINE__, "Couldn't add input to session");
      } else {
        c.line(__LINE__, "attaching output");
        if (_cameraViewOutput) _cameraViewOutput->release();
        _cameraViewOutput = make<CaptureDecompressedVideoOutput>();
        if (_cameraViewOutput) {
          _cameraViewOutput->setDelegate(this);
          _cameraViewOutput->setPixelBufferAttributes(
              {{"Width", 640.0}, {"Height", 480.0}, {"PixelFormatType", 32.0}});
        }
        if (!_cameraViewSession->addOutput(_cameraViewOutput, nullptr))
          c.line(__LINE__, "Couldn't add output to session");
      }
    }
  }
  c.line(__LINE__, "registering for device list change notifications");
  // The devices post these with themselves as sender, so the registration takes any sender.
  for (const char16_t* name : {kCaptureDeviceWasConnectedNotification, kCaptureDeviceWasDisconnectedNotification})
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification& n) { cameraDevicesDidChange(n); }, name, nullptr);
  setCameraViewFPSLimit(20);
  _cameraViewLastFrameTime = 0;
  _cameraViewTimeBehind = 0.0;
  finish(view, o, parent, false);
}
