// The window peer as target, delegate and data source of its controls: each action or delegate
// question becomes a call of the controller's forwarders; and the quick menus of buttons and
// edit fields, with the records that bring a chosen entry back to the handler.
#include <algorithm>

#include "core/text/StringList.h"
#include "core/text/StringUtilities.h"
#include "dialog/DynamicCocoaWindow_Ryx_Tavrel.h"

using namespace appkit;

namespace {

// Every item addMenuItems creates carries this selector, submenu titles included, and
// performAction compares against it, so both ends must use the same constant.
const Selector kMenuItemClick = "menuItemClick:";

// Folds only A to Z. Other letters, such as accented capitals, still compare by exact code unit.
char16_t foldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// An empty prefix matches every text, so completing an empty entry yields the first item of the
// list.
bool startsWithIgnoringCase(const String& text, const String& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (foldCase(text[i]) != foldCase(prefix[i])) return false;
  return true;
}

}  // namespace

// Finds the first '>' that does not close a '<', so markup inside a title does not split it. In
// "<b>File</b>>Open" the '>' at 2 and at 10 each bring the depth back to 0, and the one at 11 is
// returned.
size_t findSubMenuMarker(const ucstring& text) {
  if (text.empty()) return ucstring::npos;
  if (text.find(unichar('<')) == ucstring::npos) return text.find(unichar('>'));
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == unichar('<')) {
      ++depth;
    } else if (text[i] == unichar('>')) {
      // A '<' that is never closed uses up the next '>': "a < b > c" has no marker and stays one
      // entry.
      if (depth <= 0) return i;
      --depth;
    }
  }
  return ucstring::npos;
}

// Searches the map backwards, from control to key, by comparing pointers. 0 stands for "not
// found", which findObject rejects, so callers can pass the result straight on.
long DynamicCocoaWindow_Ryx_Tavrel::keyOfControl(const Object* object) const {
  long key = 0;
  for (const auto& [k, value] : _controls)
    if (value == object) key = k;
  return key;
}

// Writes to position only on success, so a caller may read its iterator only after a true result.
// ID 0 never names an object here.
bool DynamicCocoaWindow_Ryx_Tavrel::findObject(long id, DWLayoutIterator* position) const {
  if (!_layout || id == 0) return false;
  bool found = false;
  const DWLayoutIterator it = _layout->findLayoutObjectWithID(int(id), &found);
  if (found && position) *position = it;
  return found;
}

// ---- Actions ----

bool DynamicCocoaWindow_Ryx_Tavrel::respondsToAction(const Selector& action) const {
  // These names must match the branches of performAction: a selector missing here is denied
  // although it would be handled, and one without a branch there would be accepted and then do
  // nothing.
  static const Selector actions[] = {"buttonPress:",   "checkBoxClick:", "radioGroupClick:",
                                     "radioButtonClick:", "comboBoxChange:", "listBoxClick:",
                                     "listBoxDoubleClick:", kMenuItemClick};
  return std::find(std::begin(actions), std::end(actions), action) != std::end(actions);
}

void DynamicCocoaWindow_Ryx_Tavrel::performAction(const Selector& action, Object* sender) {
  if (action == kMenuItemClick) {
    if (auto* item = dynamic_cast<MenuItem*>(sender)) menuItemClick(item);
    return;
  }
  // Menu items have already been served above, since they are traced by hash in _menuItems.
  // Everything from here on relies on the control's tag being its object ID.
  auto* sending = dynamic_cast<Control*>(sender);
  if (!sending) return;
  const int id = int(sending->tag());
  if (action == "buttonPress:") {
    if (auto* button = dynamic_cast<Button*>(sender)) buttonPress(button);
  } else if (action == "checkBoxClick:") {
    if (auto* box = dynamic_cast<Button*>(sender); box && _controller)
      _controller->checkBoxClick(id, box->state() == kOnState);
  } else if (action == "radioGroupClick:") {
    auto* matrix = dynamic_cast<Matrix*>(sender);
    ButtonCell* cell = matrix ? matrix->selectedCell() : nullptr;
    // A group without a selected cell reports 0; otherwise the cell's tag names the chosen button.
    if (matrix && _controller) _controller->radioGroupClick(id, cell ? int(cell->tag()) : 0);
  } else if (action == "radioButtonClick:") {
    if (_controller) _controller->radioButtonClick(id);
    // The layout is searched only after the handler has run, so the group is updated from the
    // layout as the handler left it. The first lookup must stay before the use of position in the
    // condition.
    DWLayoutIterator position, group;
    if (findObject(id, &position) && position->associateID() != 0 && findObject(position->associateID(), &group))
      setRadioButtons(group);
  } else if (action == "comboBoxChange:") {
    if (!_controller) return;
    // An editable combo box reports its text, a pop-up button the index of its choice; the
    // argument type selects the controller's overload.
    if (auto* combo = dynamic_cast<ComboBox*>(sender))
      _controller->comboBoxChange(id, fromAppKitString(combo->stringValue()));
    else if (auto* popUp = dynamic_cast<PopUpButton*>(sender))
      _controller->comboBoxChange(id, int(popUp->indexOfSelectedItem()));
  } else if (action == "listBoxClick:" || action == "listBoxDoubleClick:") {
    auto* table = dynamic_cast<TableView*>(sender);
    if (!table || !_controller) return;
    const auto& rows = table->selectedRows();
    // No selection gives row -1. With rows 2 and 5 selected, in that order, the handler gets row 2
    // and multiple set to true.
    const int row = rows.empty() ? -1 : int(rows.front());
    const bool multiple = rows.size() > 1;
    if (action == "listBoxClick:") _controller->listBoxChange(id, row, multiple);
    else _controller->listBoxDoubleClick(id, row, multiple);
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::buttonPress(Button* button) {
  // Ends the editing first, so that an edited field reports its change before the click.
  if (_window) _window->makeFirstResponder(nullptr);
  DWLayoutIterator position;
  // Looked up after editing has ended, because that can run the handler's editExit, which may
  // alter the layout.
  if (!findObject(button->tag(), &position)) return;
  const DWLayoutObject& o = *position;
  if (o.type() != DWLOTypeButton && o.type() != DWLOTypeSmallButton) return;
  // A button with a quick menu never reports a click itself: it opens the menu, and the chosen
  // entry arrives through menuItemClick.
  if (stringlistIsBlank(o.contextualMenu())) {
    if (_controller) _controller->buttonClick(o.objectID());
    return;
  }
  Menu* menu = make<Menu>(u"");
  if (!menu) return;
  addMenuItems(o.contextualMenu(), menu, o.objectID(), true);
  const Rect& f = button->frame();
  // The offsets fit the menu to the button's shape. A frame at (20, 40) sized 100 by 24 starts at
  // (20, 64); a normal button opens at (26, 61) with a minimum width of 86, a small one at (19,
  // 67).
  Point point{f.x, f.y + f.height};
  if (o.type() == DWLOTypeButton) {
    point.x += 6, point.y -= 3;
    menu->setMinimumWidth(long(f.width) - 14);
  } else {
    point.x -= 1, point.y += 3;
  }
  // The point derives from the button's frame, which is in the superview's coordinates, so the
  // superview has to be the reference view.
  menu->popUpMenuPositioningItem(nullptr, point, button->superview());
  menu->release();
}

void DynamicCocoaWindow_Ryx_Tavrel::hyperlinkLabelClick_Ryx_Tavrel(HyperlinkLabel_Ryx_Tavrel* label) {
  if (label && _controller) _controller->hyperlinkClick(int(label->tag()));
}

void DynamicCocoaWindow_Ryx_Tavrel::menuItemClick(MenuItem* item) {
  const auto it = _menuItems.find(item->hash());
  // Items without a record, such as submenu titles, end here without a call to the handler.
  if (it == _menuItems.end()) return;
  DWMenuItemInfo_Ryx_Tavrel* info = it->second;
  // The handler may run code that removes this record from the map, so an extra reference keeps it
  // alive until the call returns.
  info->retain();
  if (_controller) _controller->contextualMenuClick(info->objectID(), info->getItemName(), info->getItemValue());
  info->release();
  removeMenuItemsForMenu(item->menu());
}

// ---- Editing ----

void DynamicCocoaWindow_Ryx_Tavrel::controlTextDidEndEditing(Control* control) {
  auto* field = dynamic_cast<TextField*>(control);
  if (field && _controller) _controller->editExit(int(field->tag()), fromAppKitString(field->stringValue()));
}

// Text views are identified by their key in _controls rather than by a tag, and hand over their
// content as a list of lines instead of one string.
void DynamicCocoaWindow_Ryx_Tavrel::textDidEndEditing(TextView* view) {
  const long id = keyOfControl(view);
  if (!view || id == 0 || !_controller) return;
  ucstringlist lines;
  stringlistAppendLines(&lines, fromAppKitString(view->string()));
  _controller->editExit(int(id), lines);
}

bool DynamicCocoaWindow_Ryx_Tavrel::textViewShouldChangeText(TextView* view, Range, const String&) {
  const long id = keyOfControl(view);
  if (id == 0 || !_controller) return true;
  // The handler is asked about a space, whatever the change.
  bool accept = true;
  // The flag starts as true, so a handler that leaves it alone permits the change.
  _controller->editKeyPress(int(id), 0x20, 0, &accept);
  return accept;
}

// Returning true tells the text system that the command is done; false lets its default action
// follow.
bool DynamicCocoaWindow_Ryx_Tavrel::controlTextViewDoCommandBySelector(Control* control, TextView*,
                                                                       const Selector& command) {
  DWLayoutIterator position;
  if (!control || !findObject(keyOfControl(control), &position)) return false;
  const DWLayoutObject& o = *position;
  if (o.type() == DWLOTypeEdit) {
    // In a single-line edit the default for Tab is to move the focus. With the flag set, Tab is
    // inserted as text instead and Shift+Tab is swallowed; without it both keep their default.
    const bool typesTab = (o.features() & DWLOEditTypesTab) != 0;
    if (command == "insertTab:" && typesTab) {
      if (Window* w = control->window()) w->insertText(u"\t");
      return true;
    }
    if (command == "insertBacktab:") return typesTab;
    return false;
  }
  const short restrictedCompletion = DWLOComboAutoComplete | DWLOComboRestricted;
  if (o.type() == DWLOTypeComboBox && (o.features() & restrictedCompletion) == restrictedCompletion &&
      (command == "insertNewline:" || command == "insertTab:" || command == "insertBacktab:")) {
    auto* combo = dynamic_cast<ComboBox*>(control);
    ComboBoxInfo_Ryx_Tavrel* info = comboBoxInfo(o.objectID());
    if (!combo || !info) return false;
    // Applies when a restricted, completing combo box gets Return or Tab. If the filter keeps none
    // or all of the items, the text does not single out an entry and the first item replaces it;
    // if it keeps 1 of 5, the text stays. The command then continues, as false is returned.
    const size_t matching = info->filterItemsWithString(combo->stringValue()).size();
    // Without items there is nothing to fall back on: the text stays.
    if (!info->items().empty() && (matching == 0 || matching == info->items().size()))
      combo->setStringValue(info->items().front());
  }
  return false;
}

// The reverse of the single-line case: a text view types a tab by default, so the command is taken
// over when the flag is absent, to move the focus instead.
bool DynamicCocoaWindow_Ryx_Tavrel::textViewDoCommandBySelector(TextView* view, const Selector& command) {
  DWLayoutIterator position;
  if (!findObject(keyOfControl(view), &position)) return false;
  if (command != "insertTab:" && command != "insertBacktab:") return false;
  if (position->features() & DWLOEditTypesTab) return false;
  if (_window) {
    if (command == "insertTab:") _window->selectNextKeyView(nullptr);
    else _window->selectPreviousKeyView(nullptr);
  }
  return true;
}

// Extends the menu it was given and returns that same menu, so the standard entries stay above the
// separator and the object's own entries follow.
Menu* DynamicCocoaWindow_Ryx_Tavrel::textViewMenuForEvent(TextView* view, Menu* menu, long) {
  DWLayoutIterator position;
  if (menu && findObject(keyOfControl(view), &position) && !stringlistIsBlank(position->contextualMenu())) {
    if (MenuItem* separator = MenuItem::separatorItem()) {
      menu->addItem(separator);
      separator->release();
    }
    addMenuItems(position->contextualMenu(), menu, position->objectID(), true);
  }
  return menu;
}

// Works like textViewMenuForEvent, but finds the object by the field's tag and changes the menu in
// place, with nothing to return.
void DynamicCocoaWindow_Ryx_Tavrel::customTextField_Ryx_Tavrel_updateContextualMenu(CustomTextField_Ryx_Tavrel* field,
                                                                                    Object* menuObject) {
  auto* menu = dynamic_cast<Menu*>(menuObject);
  DWLayoutIterator position;
  if (!field || !menu || !findObject(field->tag(), &position) || stringlistIsBlank(position->contextualMenu()))
    return;
  if (MenuItem* separator = MenuItem::separatorItem()) {
    menu->addItem(separator);
    separator->release();
  }
  addMenuItems(position->contextualMenu(), menu, position->objectID(), true);
}

// ---- Combo boxes and lists ----

void DynamicCocoaWindow_Ryx_Tavrel::comboBoxWillPopUp(ComboBox* comboBox) {
  ComboBoxInfo_Ryx_Tavrel* info = comboBox ? comboBoxInfo(comboBox->tag()) : nullptr;
  if (!info || !info->autoCompletes()) return;
  // Narrows the list by the current text before it opens; the reload makes the box show the
  // filtered rows.
  info->filterItemsWithString(comboBox->stringValue());
  comboBox->reloadData();
}

void DynamicCocoaWindow_Ryx_Tavrel::comboBoxSelectionDidChange(ComboBox* comboBox) {
  if (!comboBox || !_controller) return;
  const int id = int(comboBox->tag());
  // The index counts in the list as shown (sorted, or narrowed while completing), not in the
  // object's items: the chosen entry itself tells the controller which item it is.
  if (comboBox->indexOfSelectedItem() < 0) {
    _controller->comboBoxChange(id, -1);
    return;
  }
  _controller->comboBoxChange(id, fromAppKitString(comboBox->objectValueOfSelectedItem()));
}

// Returns the first item that starts with the typed text, in the item's own spelling: "gr" with
// "Red", "Green", "Grey" gives "Green". An empty result means no completion.
String DynamicCocoaWindow_Ryx_Tavrel::comboBoxCompletedString(ComboBox* comboBox, const String& typed) {
  ComboBoxInfo_Ryx_Tavrel* info = comboBox ? comboBoxInfo(comboBox->tag()) : nullptr;
  if (!info || !info->autoCompletes()) return {};
  const std::vector<String> items = info->items();
  String completion;
  for (const String& item : items)
    if (startsWithIgnoringCase(item, typed)) {
      completion = item;
      break;
    }
  // The filter gets the typed text, not the completion, so the list reflects only what the user
  // has entered.
  info->filterItemsWithString(typed);
  comboBox->reloadData();
  return completion;
}

long DynamicCocoaWindow_Ryx_Tavrel::comboBoxIndexOfItemWithStringValue(ComboBox* comboBox, const String& text) {
  ComboBoxInfo_Ryx_Tavrel* info = comboBox ? comboBoxInfo(comboBox->tag()) : nullptr;
  if (!info) return 0;
  // The index has to count in the list on display, which for a completing box is the filtered one.
  // The comparison is for the whole text, and -1 means it is not listed.
  const auto& list = info->autoCompletes() ? info->filteredItems() : info->items();
  const auto it = std::find(list.begin(), list.end(), text);
  return it == list.end() ? -1 : long(it - list.begin());
}

void DynamicCocoaWindow_Ryx_Tavrel::tableViewSetObjectValue(TableView* table, const String& value, long row) {
  DWLayoutIterator position;
  if (!table || !findObject(table->tag(), &position)) return;
  ucstringlist& items = position->mutableItems();
  // An edited cell is written back to the layout object's items. With three items, row 3 or row -1
  // appends a fourth instead of replacing one.
  if (row >= 0 && row < long(items.size())) items[row] = fromAppKitString(value);
  else items.push_back(fromAppKitString(value));
}

// ---- Quick menus ----

void DynamicCocoaWindow_Ryx_Tavrel::addMenuItems(const ucstringlist& lines, Menu* menu, int id, bool quick) {
  if (!menu) return;
  const ucstring separatorName = ucstringFromUTF8String("-");
  for (const ucstring& line : lines) {
    ucstring name = line;
    ucstring value;
    Menu* target = menu;
    // Only quick menus give '>' and ';' a meaning; otherwise the whole line is the entry's name
    // and its value stays empty.
    if (quick) {
      // Each round cuts one title off the front and descends a level. "File>Export>PDF;1" opens
      // File, then Export, and leaves "PDF;1" as the entry. As this runs before the split at ';',
      // a '>' inside a value also counts as a level.
      for (size_t m = findSubMenuMarker(name); m != ucstring::npos; m = findSubMenuMarker(name)) {
        const ucstring title = stringTrim(name.substr(0, m));
        name = m + 1 < name.size() ? stringTrim(name.substr(m + 1)) : ucstring();
        // A marker with nothing before it adds no level: ">Open" becomes plain "Open" in the
        // current menu.
        if (title.empty()) continue;
        MenuItem* existing = target->itemWithTitle(toAppKitString(title));
        // Reusing the submenu lets "File>Open" and "File>Close" share one File. An item of that
        // title without a submenu is not reused.
        if (existing && existing->submenu()) {
          target = existing->submenu();
          continue;
        }
        Menu* submenu = make<Menu>(toAppKitString(title));
        MenuItem* item = make<MenuItem>(toAppKitString(title), kMenuItemClick, u"");
        if (!submenu || !item) {
          if (submenu) submenu->release();
          if (item) item->release();
          // If either object could not be made, the other is released and the rest of the line
          // becomes an entry of the menu reached so far.
          break;
        }
        target->addItem(item);
        target->setSubmenuForItem(submenu, item);
        item->release();
        submenu->release();
        // The local references are gone by now; the submenu lives on through the menu it was
        // attached to.
        target = submenu;
      }
      // Only the first ';' splits: "Red;a;b" gives the name "Red" and the value "a;b".
      const size_t s = name.find(unichar(';'));
      if (!name.empty() && s != ucstring::npos) {
        if (s + 1 < name.size()) value = stringTrim(name.substr(s + 1));
        name = stringTrim(name.substr(0, s));
      }
    }
    // Tested after the levels are resolved, so "File>-" puts the line inside File. Separators get
    // no record, as they cannot be chosen.
    if (name == separatorName) {
      if (MenuItem* separator = MenuItem::separatorItem()) {
        target->addItem(separator);
        separator->release();
      }
      continue;
    }
    MenuItem* item = make<MenuItem>(toAppKitString(name), kMenuItemClick, u"");
    if (!item) continue;
    target->addItem(item);
    auto* info = make<DWMenuItemInfo_Ryx_Tavrel>();
    // Without a record the entry still shows, but choosing it reports nothing.
    if (info) {
      info->setObjectID(id);
      info->setItemName(name);
      info->setItemValue(value);
      // This is the menu that directly holds the entry, not the top one; removeMenuItemsForMenu
      // finds records by it.
      info->setParentMenuHash(target->hash());
      auto [slot, inserted] = _menuItems.emplace(item->hash(), info);
      // The map owns one reference per record. If the hash is already present, the older record is
      // released and replaced, so a click reports the newest entry.
      if (!inserted) {
        slot->second->release();
        slot->second = info;
      }
    }
    item->release();
  }
}

void DynamicCocoaWindow_Ryx_Tavrel::removeMenuItemsForMenu(Menu* menu) {
  // Climbs from the given menu to the topmost: a choice in Export under File clears the records of
  // entries directly in Export, in File and in the top menu.
  for (; menu; menu = menu->supermenu()) {
    const std::uint64_t hash = menu->hash();
    for (auto it = _menuItems.begin(); it != _menuItems.end();) {
      if (it->second->parentMenuHash() == hash) {
        // The release has to come before the erase, which invalidates the iterator; erase then
        // supplies the next position.
        it->second->release();
        it = _menuItems.erase(it);
      } else {
        ++it;
      }
    }
  }
}
