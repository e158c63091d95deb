#include "appkit/UIScript.h"

#include <algorithm>

#include "appkit/Text.h"

namespace appkit {

namespace {

std::string quoted(const String& text) { return "\"" + utf8FromString(text) + "\""; }

// A control found for a target: a view, or one cell of a matrix, or one tab of a tab view.
struct Found {
  enum Kind { None, AView, Cell, Tab } kind = None;
  View* view = nullptr;
  long index = -1;
};

bool matches(View* view, const UITarget& target, Found* found) {
  if (target.byTag) {
    if (auto* tabs = dynamic_cast<TabView*>(view)) {
      const auto& items = tabs->tabViewItems();
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->identifier() == target.tag) {
          *found = {Found::Tab, tabs, long(i)};
          return true;
        }
    }
    if (view->tag() != target.tag) return false;
    if (auto* scroll = dynamic_cast<ScrollView*>(view); scroll && scroll->documentView()) view = scroll->documentView();
    *found = {Found::AView, view, -1};
    return true;
  }
  if (auto* button = dynamic_cast<Button*>(view); button && button->title() == target.title) {
    *found = {Found::AView, view, -1};
    return true;
  }
  if (auto* matrix = dynamic_cast<Matrix*>(view)) {
    const auto& cells = matrix->cells();
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i]->title() == target.title) {
        *found = {Found::Cell, view, long(i)};
        return true;
      }
  }
  if (auto* tabs = dynamic_cast<TabView*>(view)) {
    const auto& items = tabs->tabViewItems();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i]->label() == target.title) {
        *found = {Found::Tab, view, long(i)};
        return true;
      }
  }
  if (auto* field = dynamic_cast<TextField*>(view);
      field && !field->isEditable() && !dynamic_cast<ComboBox*>(view) && field->stringValue() == target.title) {
    *found = {Found::AView, view, -1};
    return true;
  }
  return false;
}

bool search(View* view, const UITarget& target, Found* found) {
  if (view->isHidden()) return false;
  if (matches(view, target, found)) return true;
  for (View* subview : view->subviews())
    if (search(subview, target, found)) return true;
  return false;
}

Found find(Window* window, const UITarget& target) {
  Found found;
  if (!window->contentView() || !search(window->contentView(), target, &found))
    throw UIScriptFailure("no visible control " + target.describe() + " in the window " + quoted(window->title()));
  return found;
}

template <class T>
T* findAs(Window* window, const UITarget& target, const char* what) {
  Found found = find(window, target);
  auto* object = found.kind == Found::AView ? dynamic_cast<T*>(found.view) : nullptr;
  if (!object) throw UIScriptFailure(target.describe() + " is no " + what);
  return object;
}

// A disabled control takes no click, no typing and no choice; a step meant for one fails,
// since what the person wanted did not happen.
void requireEnabled(View* view, const UITarget& target) {
  if (auto* control = dynamic_cast<Control*>(view); control && !control->isEnabled())
    throw UIScriptFailure(target.describe() + " is disabled");
}

void focus(Window* window, View* view) {
  if (window->firstResponder() == view) return;
  if (!window->makeFirstResponder(view)) throw UIScriptFailure("the control does not take the focus");
}

void clickFound(Window* window, const Found& found, const UITarget& target) {
  switch (found.kind) {
    case Found::Cell:
      requireEnabled(found.view, target);
      static_cast<Matrix*>(found.view)->clickCell(found.index);
      return;
    case Found::Tab:
      static_cast<TabView*>(found.view)->selectTabViewItemAtIndex(found.index);
      return;
    default:
      break;
  }
  View* view = found.view;
  requireEnabled(view, target);
  if (auto* button = dynamic_cast<Button*>(view)) {
    button->performClick();
  } else if (auto* field = dynamic_cast<TextField*>(view); field && field->isEditable()) {
    focus(window, field);
  } else if (dynamic_cast<TextView*>(view) || dynamic_cast<TableView*>(view)) {
    focus(window, view);
  } else if (!dynamic_cast<PopUpButton*>(view) && !dynamic_cast<Slider*>(view)) {
    view->mouseDown();
    view->mouseUp();
  }
}

// Opens a menu: a new menu holding `titles` with their actions.
Menu* standardEditMenu() {
  auto* menu = new Menu(u"");
  const std::pair<const char16_t*, const char*> entries[] = {{u"Cut", "cut:"}, {u"Copy", "copy:"}, {u"Paste", "paste:"}};
  for (const auto& [title, action] : entries) {
    auto* item = new MenuItem(title, action, u"");
    menu->addItem(item);
    item->release();
  }
  return menu;
}

}  // namespace

std::string UITarget::describe() const { return byTag ? "#" + std::to_string(tag) : quoted(title); }

UIScript::~UIScript() {
  if (Application::shared().uiScript() == this) Application::shared().setUIScript(nullptr);
}

UIScript& UIScript::add(std::string description, std::function<void(Window*)> perform) {
  _steps.push_back({std::move(description), std::move(perform)});
  return *this;
}

UIScript& UIScript::click(const UITarget& target) {
  return add("click " + target.describe(), [target](Window* w) { clickFound(w, find(w, target), target); });
}

UIScript& UIScript::check(const UITarget& target, bool on) {
  return add(std::string(on ? "check " : "uncheck ") + target.describe(), [target, on](Window* w) {
    const Found found = find(w, target);
    bool isOn = false;
    if (found.kind == Found::Cell) {
      isOn = static_cast<Matrix*>(found.view)->cells()[found.index]->state() == kOnState;
    } else if (auto* button = dynamic_cast<Button*>(found.view); button && found.kind == Found::AView) {
      isOn = button->state() == kOnState;
    } else {
      throw UIScriptFailure(target.describe() + " is no check box or radio button");
    }
    if (isOn != on) clickFound(w, found, target);
  });
}

UIScript& UIScript::type(const UITarget& target, const String& text) {
  return add("type " + quoted(text) + " into " + target.describe(), [target, text](Window* w) {
    const Found found = find(w, target);
    auto* field = dynamic_cast<TextField*>(found.view);
    auto* view = dynamic_cast<TextView*>(found.view);
    if (found.kind != Found::AView || (!field && !view)) throw UIScriptFailure(target.describe() + " is no text field");
    requireEnabled(found.view, target);
    if (field && !field->isEditable()) return;  // a person cannot type there
    focus(w, found.view);
    w->insertText(text);
  });
}

UIScript& UIScript::type(const String& text) {
  return add("type " + quoted(text), [text](Window* w) {
    if (!w->insertText(text)) throw UIScriptFailure("nothing editable has the focus");
  });
}

UIScript& UIScript::pressReturn() { return add("press Return", [](Window* w) { w->keyDown(u"\r"); }); }
UIScript& UIScript::pressEscape() { return add("press Escape", [](Window* w) { w->keyDown(u"\x1b"); }); }
UIScript& UIScript::pressTab() { return add("press Tab", [](Window* w) { w->keyDown(u"\t"); }); }
UIScript& UIScript::pressShiftTab() {
  return add("press Shift-Tab", [](Window* w) { w->keyDown(u"\t", kShiftKeyMask); });
}
UIScript& UIScript::pressDelete() { return add("press Delete", [](Window* w) { w->keyDown(u"\x7f"); }); }

UIScript& UIScript::pressKey(const String& key, unsigned long modifiers) {
  std::string name = (modifiers & kCommandKeyMask ? "Command-" : "");
  if (modifiers & kShiftKeyMask) name += "Shift-";
  return add("press " + name + utf8FromString(key), [key, modifiers](Window* w) { w->keyDown(key, modifiers); });
}

UIScript& UIScript::chooseMenuItem(const std::vector<String>& path) {
  std::string name;
  for (const String& title : path) name += (name.empty() ? "" : " > ") + utf8FromString(title);
  return add("choose the menu item \"" + name + "\"", [path, name](Window*) {
    Application& app = Application::shared();
    Menu* top = app.openMenu() ? app.openMenu() : app.mainMenu();
    if (!top || path.empty()) throw UIScriptFailure("no menu is open");
    Menu* menu = top;
    MenuItem* item = nullptr;
    for (size_t i = 0; i < path.size(); ++i) {
      item = menu->itemWithTitle(path[i]);
      if (!item || item->isSeparatorItem()) throw UIScriptFailure("no menu item \"" + name + "\"");
      if (i + 1 < path.size()) {
        if (!item->submenu()) throw UIScriptFailure("no menu item \"" + name + "\"");
        menu = item->submenu();
      }
    }
    if (!item->isEnabled()) return;
    // The menu closes before the action goes out, but lives until the action is done.
    top->retain();
    item->retain();
    if (top == app.openMenu()) app.setOpenMenu(nullptr, {}, nullptr);
    app.sendAction(item->action(), item->target(), item);
    item->release();
    top->release();
  });
}

UIScript& UIScript::openContextMenu(const UITarget& target) {
  return add("open the contextual menu of " + target.describe(), [target](Window* w) {
    const Found found = find(w, target);
    Menu* menu = standardEditMenu();
    Object* shown = menu;
    if (auto* field = dynamic_cast<TextField*>(found.view); field && found.kind == Found::AView) {
      focus(w, field);
      shown = field->textViewMenuForEvent(menu);
    } else if (auto* view = dynamic_cast<TextView*>(found.view); view && found.kind == Found::AView) {
      focus(w, view);
      if (auto* d = dynamic_cast<TextViewDelegate*>(view->delegate()))
        shown = d->textViewMenuForEvent(view, menu, view->selectedRange().location);
    } else {
      menu->release();
      throw UIScriptFailure(target.describe() + " has no contextual menu");
    }
    Application::shared().setOpenMenu(dynamic_cast<Menu*>(shown), {}, found.view);
    menu->release();
  });
}

UIScript& UIScript::pickComboEntry(const UITarget& target, const String& entry) {
  return add("pick " + quoted(entry) + " in " + target.describe(), [target, entry](Window* w) {
    const Found found = find(w, target);
    if (auto* popUp = dynamic_cast<PopUpButton*>(found.view)) {
      const auto& titles = popUp->itemTitles();
      const auto it = std::find(titles.begin(), titles.end(), entry);
      if (it == titles.end()) throw UIScriptFailure("no entry " + quoted(entry) + " in " + target.describe());
      requireEnabled(popUp, target);
      popUp->selectItemAtIndex(long(it - titles.begin()));
      popUp->sendAction();
      return;
    }
    auto* combo = dynamic_cast<ComboBox*>(found.view);
    if (!combo) throw UIScriptFailure(target.describe() + " is no combo box");
    requireEnabled(combo, target);
    auto* d = dynamic_cast<ComboBoxDelegate*>(combo->delegate());
    if (d) d->comboBoxWillPopUp(combo);
    const std::vector<String> list = combo->listItems();
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end()) throw UIScriptFailure("no entry " + quoted(entry) + " in the list of " + target.describe());
    combo->selectItemAtIndex(long(it - list.begin()));
    combo->setStringValue(entry);
    if (d) d->comboBoxSelectionDidChange(combo);
    combo->sendAction();
  });
}

namespace {

TableView* tableFor(Window* w, const UITarget& target, const std::vector<long>& rows) {
  auto* table = findAs<TableView>(w, target, "list");
  for (long row : rows)
    if (row < 0 || row >= table->numberOfRows())
      throw UIScriptFailure("no row " + std::to_string(row) + " in " + target.describe());
  if (rows.size() > 1 && !table->allowsMultipleSelection())
    throw UIScriptFailure(target.describe() + " takes one row at a time");
  return table;
}

}  // namespace

UIScript& UIScript::selectRows(const UITarget& target, const std::vector<long>& rows) {
  std::string list;
  for (long row : rows) list += (list.empty() ? "" : ",") + std::to_string(row);
  return add("select rows " + list + " of " + target.describe(), [target, rows](Window* w) {
    TableView* table = tableFor(w, target, rows);
    requireEnabled(table, target);
    if (rows.empty() && !table->allowsEmptySelection()) return;
    focus(w, table);
    table->selectRows(rows);
    table->sendAction();
  });
}

UIScript& UIScript::doubleClickRow(const UITarget& target, long row) {
  return add("double-click row " + std::to_string(row) + " of " + target.describe(), [target, row](Window* w) {
    TableView* table = tableFor(w, target, {row});
    requireEnabled(table, target);
    focus(w, table);
    table->selectRows({row});
    table->sendAction();
    table->sendAction(table->doubleAction());
  });
}

UIScript& UIScript::slide(const UITarget& target, double value) {
  return add("slide " + target.describe() + " to " + std::to_string(value), [target, value](Window* w) {
    auto* slider = findAs<Slider>(w, target, "slider");
    requireEnabled(slider, target);
    slider->setDoubleValue(std::clamp(value, slider->minValue(), slider->maxValue()));
    slider->sendAction();
  });
}

UIScript& UIScript::clickCloseBox() {
  return add("click the close box", [](Window* w) {
    Button* box = w->standardWindowButton(kWindowCloseButton);
    if (!box || box->isHidden()) throw UIScriptFailure("the window shows no close box");
    w->performClose(box);
  });
}

UIScript& UIScript::call(const std::string& description, std::function<void(Window*)> step) {
  return add(description, std::move(step));
}

void UIScript::fail(const std::string& text) {
  if (_error.empty()) _error = text;
}

bool UIScript::performNextStep(Window* window) {
  if (failed() || _next >= _steps.size()) return false;
  const size_t index = _next++;
  Application& app = Application::shared();
  Window* w = app.keyWindow() ? app.keyWindow() : window;
  const std::string name = "step " + std::to_string(index + 1) + ", " + _steps[index].description;
  if (!w) {
    fail(name + ": no window to act on");
    return false;
  }
  try {
    // A copy: a step may queue further steps.
    const auto perform = _steps[index].perform;
    perform(w);
  } catch (const std::exception& e) {
    fail(name + ": " + e.what());
    app.abortModal();
    return false;
  }
  return !failed();
}

bool UIScript::performAll(Window* window) {
  while (remaining() > 0 && performNextStep(window)) {
  }
  return !failed();
}

void UIScript::ranOutWhileModal(Window* window) {
  if (failed()) return;
  fail("the script ran out while the window " + quoted(window ? window->title() : String()) +
       " was still running modally (after step " + std::to_string(_next) + ")");
}

void UIScript::clear() {
  _steps.clear();
  _next = 0;
  _error.clear();
}

}  // namespace appkit
