/*
 * Implements the state behind a set of controls and container views, without drawing anything.
 * User-like calls such as performClick and clickCell change the state first and then send the
 * action to the target, while the select methods change state silently. Combo boxes and tables
 * pull their contents from a data source found by dynamic_cast, so an object that lacks the
 * interface counts as no source. Containers retain the views, items, cells and columns they hold
 * and release them on replacement or destruction. Selections are indexes, with -1 for none where a
 * single one is kept, and an index out of range throws std::out_of_range.
 */
#include "appkit/Controls.h"

#include "mac/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace appkit {

// The base formatter passes text through unchanged in both directions and accepts any partial
// input; a null result pointer is skipped.
bool Formatter::stringForObjectValue(const String& value, String* text) const {
  if (text) *text = value;
  return true;
}

bool Formatter::getObjectValue(String* value, const String& text, String*) const {
  if (value) *value = text;
  return true;
}

bool Formatter::isPartialStringValid(String*, Range*, const String&, Range, String*) const {
  return true;
}

Control::~Control() {
  if (_formatter) _formatter->release();
}

// True means the action reached the target. A disabled control, an empty action or a target that
// is no ActionTarget gives false and calls nothing.
bool Control::sendAction() {
  if (!_enabled || !_target || _action.empty()) return false;
  auto* target = dynamic_cast<ActionTarget*>(_target);
  if (!target) return false;
  target->performAction(_action, this);
  return true;
}

bool Control::sendAction(const Selector& action) {
  if (!_enabled || !_target || action.empty()) return false;
  auto* target = dynamic_cast<ActionTarget*>(_target);
  if (!target) return false;
  target->performAction(action, this);
  return true;
}

void TextField::setStringValue(const String& value) {
  Control::setStringValue(value);
  // Plain text drops the attributes of an earlier attributed value, which would otherwise apply to
  // the new text.
  _attributes = TextAttributes{};
}

void TextField::setAttributedStringValue(const String& value, const TextAttributes& attributes) {
  Control::setStringValue(value);
  _attributes = attributes;
}

bool TextField::becomeFirstResponder() {
  // Focus selects the whole text: "abc" gives location 0, length 3.
  _selection = Range{0, long(stringValue().size())};
  return true;
}

// The source is asked anew on each call and nothing is cached, so the list can differ between two
// calls.
std::vector<String> ComboBox::listItems() {
  std::vector<String> items;
  auto* source = dynamic_cast<ComboBoxDataSource*>(_dataSource);
  if (!_usesDataSource || !source) return items;
  const long count = source->numberOfItemsInComboBox(this);
  for (long i = 0; i < count; ++i) items.push_back(source->comboBoxObjectValueForItemAtIndex(this, i));
  return items;
}

void ComboBox::selectItemAtIndex(long index) {
  // -1 is allowed and clears the selection.
  if (index < -1 || index >= long(listItems().size()))
    throw std::out_of_range("ComboBox item index " + std::to_string(index));
  _selectedIndex = index;
}

String ComboBox::objectValueOfSelectedItem() {
  const std::vector<String> items = listItems();
  // The source may have shrunk since the index was chosen, so it is checked again here and gives
  // an empty string rather than reading past the end.
  return _selectedIndex >= 0 && _selectedIndex < long(items.size()) ? items[_selectedIndex] : String();
}

bool Button::matchesKeyEquivalent(const String& key, unsigned long modifiers) const {
  if (_keyEquivalent.empty() || key != _keyEquivalent) return false;
  // Return and Escape answer without modifiers; other keys with Command.
  const bool bare = key == u"\r" || key == u"\x1b";
  // Only the Command bit counts; Shift or other modifiers neither help nor prevent a match. Return
  // with Command does not match, and "s" matches only with it.
  return bare ? (modifiers & kCommandKeyMask) == 0 : (modifiers & kCommandKeyMask) != 0;
}

bool TextView::becomeFirstResponder() {
  // Unlike a text field, focus here selects nothing and puts the caret at the end.
  _selection = Range{long(_string.size()), 0};
  return true;
}

bool TextView::insertText(const String& text, bool ignoringEditable) {
  if (!_editable && !ignoringEditable) return false;
  const long size = long(_string.size());
  // A stale selection is cut to the text, which keeps both substr calls in range. With "hello" and
  // a selection of location 3, length 10, from is 3 and length 2; inserting "p" gives "help" with
  // the caret at 4.
  const long from = std::clamp(_selection.location, 0L, size);
  const long length = std::clamp(_selection.length, 0L, size - from);
  // The delegate is given the cut range and is asked before anything changes, so a refusal leaves
  // text and selection as they were.
  if (auto* d = dynamic_cast<TextViewDelegate*>(_delegate); d && !d->textViewShouldChangeText(this, {from, length}, text))
    return false;
  _string = _string.substr(0, from) + text + _string.substr(from + length);
  _selection = Range{from + long(text.size()), 0};
  return true;
}

void Button::performClick() {
  if (!isEnabled()) return;
  // The state changes before the action goes out, so the target reads the new one. A switch in any
  // state other than on turns on; a radio button stays on when clicked again.
  if (_buttonType == kSwitchButton) _state = _state == kOnState ? kOffState : kOnState;
  if (_buttonType == kRadioButton) _state = kOnState;
  sendAction();
}

Matrix::Matrix(const Rect& frame, int mode, const ButtonCell* prototype, long rows, long columns)
    : Control(frame), _mode(mode), _rows(std::max(0L, rows)), _columns(std::max(0L, columns)) {
  // Cells are stored row by row, and selectedRow and selectCellAtRow rely on that order. Negative
  // dimensions were raised to 0 and give no cells.
  for (long i = 0; i < _rows * _columns; ++i) {
    auto* cell = new ButtonCell;
    if (prototype) {
      cell->setTitle(prototype->title());
      cell->setButtonType(prototype->buttonType());
      cell->setState(prototype->state());
      cell->setTag(prototype->tag());
    }
    _cells.push_back(cell);
  }
}

Matrix::~Matrix() {
  for (ButtonCell* cell : _cells) cell->release();
}

ButtonCell* Matrix::selectedCell() const {
  for (ButtonCell* cell : _cells)
    if (cell->state() == kOnState) return cell;
  return nullptr;
}

long Matrix::selectedRow() const {
  // The first cell that is on decides: index 5 with 3 columns is row 1.
  for (size_t i = 0; i < _cells.size(); ++i)
    if (_cells[i]->state() == kOnState) return _columns > 0 ? long(i) / _columns : -1;
  return -1;
}

void Matrix::selectCellAtRow(long row, long column) {
  // Row -1 turns every cell off in any mode, and the column is ignored.
  if (row == -1) {
    for (ButtonCell* cell : _cells) cell->setState(kOffState);
    return;
  }
  if (row < 0 || row >= _rows || column < 0 || column >= _columns) throw std::out_of_range("Matrix cell");
  if (_mode == kRadioModeMatrix)
    for (ButtonCell* cell : _cells) cell->setState(kOffState);
  // Row 1, column 2 of 3 columns is index 5. Outside radio mode the other cells keep their state.
  _cells[row * _columns + column]->setState(kOnState);
}

void Matrix::clickCell(long index) {
  // The index is checked before the enabled state, so a bad one throws even when the matrix is
  // disabled.
  if (index < 0 || index >= long(_cells.size())) throw std::out_of_range("Matrix cell index");
  if (!isEnabled()) return;
  if (_mode == kRadioModeMatrix)
    for (ButtonCell* cell : _cells) cell->setState(kOffState);
  _cells[index]->setState(kOnState);
  sendAction();
}

void PopUpButton::addItemWithTitle(const String& title) {
  // A title already in the menu moves to the end rather than being listed twice.
  auto it = std::find(_items.begin(), _items.end(), title);
  if (it != _items.end()) _items.erase(it);
  _items.push_back(title);
  // With nothing selected, adding a title selects the first item.
  if (_selected < 0) _selected = 0;
  if (_selected >= long(_items.size())) _selected = long(_items.size()) - 1;
}

void PopUpButton::selectItemAtIndex(long index) {
  if (index < -1 || index >= long(_items.size()))
    throw std::out_of_range("PopUpButton item index " + std::to_string(index));
  _selected = index;
}

void PopUpButton::removeItemAtIndex(long index) {
  if (index < 0 || index >= long(_items.size()))
    throw std::out_of_range("PopUpButton item index " + std::to_string(index));
  _items.erase(_items.begin() + index);
  // Keeps the same title selected when an earlier item goes: selected 2, removing 0, gives 1.
  // Removing the selected last item steps back by one, and removing the only item gives -1. If a
  // selected item in the middle goes, the index stays and the next title takes its place.
  if (_selected > index || _selected >= long(_items.size())) --_selected;
  if (_selected < 0 && !_items.empty()) _selected = 0;
}

ScrollView::~ScrollView() {
  if (_documentView) _documentView->release();
}

void ScrollView::setDocumentView(View* view) {
  if (view == _documentView) return;
  // Retained before the old view is released, in case the old view held the last reference to the
  // new one.
  if (view) view->retain();
  if (_documentView) {
    _documentView->removeFromSuperview();
    _documentView->release();
  }
  _documentView = view;
  if (view) addSubview(view);
  tile();
}

Box::~Box() {
  if (_contentView) _contentView->release();
}

Rect Box::contentRect() const {
  const Rect b = bounds();
  // Without a title the top takes up only a margin. The size stops at 0 when the box is smaller
  // than its borders.
  const double top = (_titlePosition == kNoTitle ? kMargin : kTitleHeight);
  return {kMargin, kMargin, std::max(0.0, b.width - 2 * kMargin),
          std::max(0.0, b.height - kMargin - top)};
}

void Box::setContentView(View* view) {
  if (view == _contentView) return;
  if (view) view->retain();
  if (_contentView) {
    _contentView->removeFromSuperview();
    _contentView->release();
  }
  _contentView = view;
  if (view) {
    view->setFrame(contentRect());
    addSubview(view);
  }
}

TabViewItem::~TabViewItem() {
  if (_view) _view->release();
}

void TabViewItem::setView(View* view) {
  if (view == _view) return;
  // The old view is taken out only if it is really in this tab view, as it may have been moved
  // elsewhere.
  if (_view && _tabView && _view->superview() == _tabView) _view->removeFromSuperview();
  assignRetained(_view, view);
  // The view of an unselected item is only stored; TabView::show adds it when the item is chosen.
  if (_view && _tabView && _tabView->selectedTabViewItem() == this) {
    _view->setFrame(_tabView->contentRect());
    _tabView->addSubview(_view);
  }
}

TabView::~TabView() {
  for (TabViewItem* item : _items) {
    // An item may outlive the tab view through other references, so its back pointer is cleared
    // before the release.
    item->_tabView = nullptr;
    item->release();
  }
}

Rect TabView::contentRect() const {
  const Rect b = bounds();
  return {kMargin, kTabHeight + kMargin, std::max(0.0, b.width - 2 * kMargin),
          std::max(0.0, b.height - kTabHeight - 2 * kMargin)};
}

void TabView::addTabViewItem(TabViewItem* item) {
  // An item belongs to one tab view at a time; one that has an owner is ignored until it is
  // removed there.
  if (!item || item->_tabView) return;
  item->retain();
  item->_tabView = this;
  _items.push_back(item);
  if (!_selected) show(item);
}

void TabView::removeTabViewItem(TabViewItem* item) {
  auto it = std::find(_items.begin(), _items.end(), item);
  if (it == _items.end()) return;
  _items.erase(it);
  if (_selected == item) {
    if (item->view() && item->view()->superview() == this) item->view()->removeFromSuperview();
    // Cleared before show, so that the removed item is not treated as the outgoing one. The first
    // remaining item takes over.
    _selected = nullptr;
    if (!_items.empty()) show(_items.front());
  }
  // Must come before the release, which may destroy the item.
  item->_tabView = nullptr;
  item->release();
}

void TabView::selectTabViewItemAtIndex(long index) {
  if (index < 0 || index >= long(_items.size()))
    throw std::out_of_range("TabView item index " + std::to_string(index));
  show(_items[index]);
}

long TabView::indexOfSelectedTabViewItem() const {
  auto it = std::find(_items.begin(), _items.end(), _selected);
  return it == _items.end() ? -1 : long(it - _items.begin());
}

void TabView::show(TabViewItem* item) {
  if (item == _selected) return;
  if (_selected && _selected->view() && _selected->view()->superview() == this)
    _selected->view()->removeFromSuperview();
  _selected = item;
  // Recorded after _selected is set, because the index is looked up from it. Selecting the current
  // item again adds no entry.
  if (item) _history.push_back(indexOfSelectedTabViewItem());
  if (item && item->view()) {
    item->view()->setFrame(contentRect());
    addSubview(item->view());
  }
}

TableView::~TableView() {
  for (TableColumn* column : _columns) column->release();
}

void TableView::addTableColumn(TableColumn* column) {
  if (!column) return;
  column->retain();
  _columns.push_back(column);
}

void TableView::selectRows(const std::vector<long>& rows) {
  // Rows are checked against those loaded by the last reloadData, and all of them before any
  // change, so a throw leaves the old selection.
  for (long row : rows)
    if (row < 0 || row >= long(_rows.size())) throw std::out_of_range("TableView row " + std::to_string(row));
  _selection = rows;
  // Sorted first because unique drops only neighbouring duplicates: 3, 1, 3 becomes 1, 3.
  std::sort(_selection.begin(), _selection.end());
  _selection.erase(std::unique(_selection.begin(), _selection.end()), _selection.end());
}

void TableView::reloadData() {
  ++_reloads;
  _rows.clear();
  auto* source = dynamic_cast<TableViewDataSource*>(_dataSource);
  if (!source) return;
  const long count = source->numberOfRowsInTableView(this);
  // Values are asked for the first column only; a table without columns passes null to the source.
  TableColumn* column = _columns.empty() ? nullptr : _columns.front();
  for (long row = 0; row < count; ++row) _rows.push_back(source->tableViewObjectValue(this, column, row));
  // Rows that went away leave the selection.
  std::erase_if(_selection, [&](long row) { return row >= count; });
}

namespace {

// The pixel size from a PNG file's header; false when the file is no PNG.
bool readPNGSize(const std::string& path, Size* size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // Enough for the 8-byte signature, the first chunk's length and type, and the width and height
  // at offsets 16 and 20. A shorter file is rejected.
  unsigned char header[24];
  const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
  std::fclose(file);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!read || !std::equal(signature, signature + 8, header)) return false;
  if (!std::equal(header + 12, header + 16, "IHDR")) return false;
  // PNG integers are big-endian: 00 00 01 40 reads as 320. The casts widen each byte before the
  // shift, so a high top byte does not overflow an int.
  auto big = [&](int at) {
    return (unsigned long)header[at] << 24 | (unsigned long)header[at + 1] << 16 |
           (unsigned long)header[at + 2] << 8 | header[at + 3];
  };
  *size = Size{double(big(16)), double(big(20))};
  return size->width > 0 && size->height > 0;
}

}  // namespace

Image* Image::createByReferencingFile(const std::string& path) {
  // A simulated allocation failure and an unreadable PNG both give null, so callers have to check
  // the result.
  if (allocationFails(kClass)) return nullptr;
  Size size;
  const std::string hostPath = fileSystemHostPathForTesting(path);
  if (!readPNGSize(hostPath, &size)) return nullptr;
  return new Image(path, hostPath, size);
}

ImageView::~ImageView() {
  if (_image) _image->release();
}

}  // namespace appkit
