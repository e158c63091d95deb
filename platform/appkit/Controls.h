// Controls: the controls of the window-toolkit stand-in, with the state a dialog sets on them
// and the few behaviours a dialog relies on (actions, selection, data sources, formatters).
//
// Defaults are those a new control has on the platform: a text field is editable, selectable,
// bezeled and draws its background; a box is titled "Title" at the top; a pop-up button has no
// items; a progress indicator runs from 0 to 100.
//
// Indices out of range raise std::out_of_range where the platform raises its range exception
// (selecting a tab or a pop-up item that does not exist).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "appkit/View.h"

namespace appkit {

enum TextAlignment : int { kLeftTextAlignment = 0, kRightTextAlignment = 1, kCenterTextAlignment = 2 };
enum ButtonType : int {
  kMomentaryLightButton = 0,
  kSwitchButton = 3,
  kRadioButton = 4,
  kMomentaryPushInButton = 7,
};
enum BezelStyle : int { kRoundedBezelStyle = 1, kSmallSquareBezelStyle = 10 };
enum CellState : int { kOffState = 0, kOnState = 1 };

// Turns typed text into values and judges text as it is typed.
class Formatter : public Object {
  APPKIT_CLASS(Formatter)
 public:
  Formatter() = default;
  virtual bool stringForObjectValue(const String& value, String* text) const;
  virtual bool getObjectValue(String* value, const String& text, String* errorDescription) const;
  // `partial` is the whole proposed text; a NO answer may replace it with the text to show.
  virtual bool isPartialStringValid(String* partial, Range* proposedSelection,
                                    const String& originalString, Range originalSelection,
                                    String* errorDescription) const;
};

class Control : public View {
  APPKIT_CLASS(Control)
 public:
  explicit Control(const Rect& frame = {}) : View(frame) {}
  ~Control() override;

  long tag() const override { return _tag; }
  void setTag(long tag) { _tag = tag; }
  virtual bool isEnabled() const { return _enabled; }
  virtual void setEnabled(bool enabled) { _enabled = enabled; }

  // Not retained.
  Object* target() const { return _target; }
  void setTarget(Object* target) { _target = target; }
  const Selector& action() const { return _action; }
  void setAction(const Selector& action) { _action = action; }
  // Sends the action to the target when both are set and the control is enabled.
  bool sendAction();
  // The same with another action (a table's double action).
  bool sendAction(const Selector& action);

  virtual const String& stringValue() const { return _stringValue; }
  virtual void setStringValue(const String& value) { _stringValue = value; }
  double doubleValue() const { return _doubleValue; }
  virtual void setDoubleValue(double value) { _doubleValue = value; }
  int alignment() const { return _alignment; }
  void setAlignment(int alignment) { _alignment = alignment; }

  // Retained; the text cell's formatter.
  Formatter* formatter() const { return _formatter; }
  void setFormatter(Formatter* formatter) { assignRetained(_formatter, formatter); }

 private:
  long _tag = 0;
  bool _enabled = true;
  Object* _target = nullptr;
  Selector _action;
  String _stringValue;
  double _doubleValue = 0;
  int _alignment = kLeftTextAlignment;
  Formatter* _formatter = nullptr;
};

// What a text field (a secure field, a combo box) tells its delegate while the window's field
// editor edits it.
class TextFieldDelegate {
 public:
  // The field lost the focus (by a click elsewhere, Tab, or the first responder cleared).
  virtual void controlTextDidEndEditing(Control*) {}
  // A command of the field editor ("insertTab:", "insertBacktab:", "insertNewline:",
  // "cancelOperation:", "deleteBackward:"): true when the delegate handled it, so that the
  // field editor does not do its own work.
  virtual bool controlTextViewDoCommandBySelector(Control*, TextView* /*fieldEditor*/, const Selector&) {
    return false;
  }

 protected:
  ~TextFieldDelegate() = default;
};

// What a text view asks and tells its delegate.
class TextViewDelegate {
 public:
  virtual void textDidEndEditing(TextView*) {}
  // Before each change: false refuses it.
  virtual bool textViewShouldChangeText(TextView*, Range /*range*/, const String& /*replacement*/) {
    return true;
  }
  // As the field delegate's: true when handled.
  virtual bool textViewDoCommandBySelector(TextView*, const Selector&) { return false; }
  // The contextual menu about to be shown; the answer is shown instead.
  virtual Menu* textViewMenuForEvent(TextView*, Menu* menu, long /*charIndex*/) { return menu; }

 protected:
  ~TextViewDelegate() = default;
};

// How a text field shows its text: colour and underline over the whole length.
struct TextAttributes {
  Color color = Color::black();
  int underlineStyle = 0;
  bool operator==(const TextAttributes&) const = default;
};

class TextField : public Control {
  APPKIT_CLASS(TextField)
 public:
  explicit TextField(const Rect& frame = {}) : Control(frame) {}

  void setStringValue(const String& value) override;
  // The text with attributes over its whole length.
  void setAttributedStringValue(const String& value, const TextAttributes& attributes);
  const TextAttributes& textAttributes() const { return _attributes; }

  bool isEditable() const { return _editable; }
  void setEditable(bool on) { _editable = on; }
  bool isSelectable() const { return _selectable; }
  void setSelectable(bool on) { _selectable = on; }
  bool isBezeled() const { return _bezeled; }
  void setBezeled(bool on) { _bezeled = on; }
  bool drawsBackground() const { return _drawsBackground; }
  void setDrawsBackground(bool on) { _drawsBackground = on; }
  bool usesSingleLineMode() const { return _singleLine; }
  void setUsesSingleLineMode(bool on) { _singleLine = on; }
  bool wraps() const { return _wraps; }
  void setWraps(bool on) { _wraps = on; }
  // Not retained.
  Object* delegate() const { return _delegate; }
  void setDelegate(Object* delegate) { _delegate = delegate; }

  bool acceptsFirstResponder() const override { return _editable || _selectable; }
  // Taking the focus selects the whole text, as reaching a field by Tab does.
  bool becomeFirstResponder() override;
  // The selection of the field while it has the focus.
  Range selectedRange() const { return _selection; }
  void setSelectedRange(Range range) { _selection = range; }
  // The field editor's question before it shows the field's contextual menu (`menu` holds the
  // standard entries); the answer is shown.
  virtual Object* textViewMenuForEvent(Object* menu) { return menu; }

 private:
  TextAttributes _attributes;
  bool _editable = true;
  bool _selectable = true;
  bool _bezeled = true;
  bool _drawsBackground = true;
  bool _singleLine = false;
  bool _wraps = false;
  Object* _delegate = nullptr;
  Range _selection;
};

class SecureTextField : public TextField {
  APPKIT_CLASS(SecureTextField)
 public:
  using TextField::TextField;
};

// The list of an editable combo box comes from its data source.
class ComboBox;
class ComboBoxDataSource {
 public:
  virtual long numberOfItemsInComboBox(ComboBox* comboBox) = 0;
  virtual String comboBoxObjectValueForItemAtIndex(ComboBox* comboBox, long index) = 0;
  // The completion of the text typed so far ("" for none); asked after each typed character
  // of a box that completes.
  virtual String comboBoxCompletedString(ComboBox*, const String& /*typed*/) { return {}; }
  // The index of the first entry equal to `text`; -1 when there is none.
  virtual long comboBoxIndexOfItemWithStringValue(ComboBox*, const String&) { return -1; }

 protected:
  ~ComboBoxDataSource() = default;
};

// The delegate of a combo box is its field delegate too.
class ComboBoxDelegate : public TextFieldDelegate {
 public:
  // Before the list opens.
  virtual void comboBoxWillPopUp(ComboBox*) {}
  virtual void comboBoxSelectionDidChange(ComboBox*) {}

 protected:
  ~ComboBoxDelegate() = default;
};

class ComboBox : public TextField {
  APPKIT_CLASS(ComboBox)
 public:
  using TextField::TextField;
  // The entry chosen in the list, counted in the list as shown; -1 when none. Editing the
  // text leaves it; a chosen entry sets the text.
  long indexOfSelectedItem() const { return _selectedIndex; }
  // -1 selects none; any other index outside the shown list throws std::out_of_range.
  void selectItemAtIndex(long index);
  // The shown entry at the selected index; empty when none is selected.
  String objectValueOfSelectedItem();
  // The list is asked anew each time; a count of reloads lets a test see the box was told.
  void reloadData() { ++_reloads; }
  long reloadCount() const { return _reloads; }
  bool usesDataSource() const { return _usesDataSource; }
  void setUsesDataSource(bool on) { _usesDataSource = on; }
  // Not retained.
  Object* dataSource() const { return _dataSource; }
  void setDataSource(Object* dataSource) { _dataSource = dataSource; }
  bool completes() const { return _completes; }
  void setCompletes(bool on) { _completes = on; }
  // The list as the data source gives it (empty without one).
  std::vector<String> listItems();

 private:
  bool _usesDataSource = false;
  Object* _dataSource = nullptr;
  bool _completes = false;
  long _selectedIndex = -1;
  long _reloads = 0;
};

class Button : public Control {
  APPKIT_CLASS(Button)
 public:
  explicit Button(const Rect& frame = {}) : Control(frame) {}
  const String& title() const { return _title; }
  void setTitle(const String& title) { _title = title; }
  int buttonType() const { return _buttonType; }
  void setButtonType(int type) { _buttonType = type; }
  int bezelStyle() const { return _bezelStyle; }
  void setBezelStyle(int style) { _bezelStyle = style; }
  int state() const { return _state; }
  void setState(int state) { _state = state; }
  const String& keyEquivalent() const { return _keyEquivalent; }
  void setKeyEquivalent(const String& key) { _keyEquivalent = key; }
  // A click: a switch or radio button changes its state, then the action is sent.
  void performClick();
  // Whether `key` (one character) with `modifiers` is this button's key equivalent.
  bool matchesKeyEquivalent(const String& key, unsigned long modifiers) const;

 private:
  String _title = u"Button";
  int _buttonType = kMomentaryLightButton;
  int _bezelStyle = kRoundedBezelStyle;
  int _state = kOffState;
  String _keyEquivalent;
};

class ButtonCell : public Object {
  APPKIT_CLASS(ButtonCell)
 public:
  ButtonCell() = default;
  const String& title() const { return _title; }
  void setTitle(const String& title) { _title = title; }
  int buttonType() const { return _buttonType; }
  void setButtonType(int type) { _buttonType = type; }
  int state() const { return _state; }
  void setState(int state) { _state = state; }
  long tag() const { return _tag; }
  void setTag(long tag) { _tag = tag; }

 private:
  String _title = u"Button";
  int _buttonType = kMomentaryLightButton;
  int _state = kOffState;
  long _tag = 0;
};

enum MatrixMode : int { kRadioModeMatrix = 0 };

// A grid of button cells, each a copy of the prototype.
class Matrix : public Control {
  APPKIT_CLASS(Matrix)
 public:
  Matrix(const Rect& frame, int mode, const ButtonCell* prototype, long rows, long columns);
  ~Matrix() override;
  int mode() const { return _mode; }
  long numberOfRows() const { return _rows; }
  long numberOfColumns() const { return _columns; }
  // Row by row.
  const std::vector<ButtonCell*>& cells() const { return _cells; }
  // The cell that is on in a radio matrix; null when none.
  ButtonCell* selectedCell() const;
  // The row of the cell that is on; -1 when none.
  long selectedRow() const;
  // Turns the cell at (row, column) on (the others off in a radio matrix) without an action;
  // -1 for the row turns every cell off. Throws std::out_of_range for a cell that does not exist.
  void selectCellAtRow(long row, long column);
  // Turns the cell on (the others off in a radio matrix) and sends the action.
  void clickCell(long index);

 private:
  int _mode;
  long _rows;
  long _columns;
  std::vector<ButtonCell*> _cells;
};

class PopUpButton : public Control {
  APPKIT_CLASS(PopUpButton)
 public:
  PopUpButton(const Rect& frame, bool pullsDown) : Control(frame), _pullsDown(pullsDown) {}
  bool pullsDown() const { return _pullsDown; }
  void addItemWithTitle(const String& title);
  const std::vector<String>& itemTitles() const { return _items; }
  long numberOfItems() const { return long(_items.size()); }
  // -1 selects none; any other index outside the items throws std::out_of_range.
  void selectItemAtIndex(long index);
  long indexOfSelectedItem() const { return _selected; }
  // Empty when nothing is selected.
  String titleOfSelectedItem() const { return _selected >= 0 ? _items[_selected] : String(); }
  void removeAllItems() { _items.clear(), _selected = -1; }
  // Throws std::out_of_range for an index outside the items.
  void removeItemAtIndex(long index);

 private:
  bool _pullsDown;
  std::vector<String> _items;
  long _selected = -1;
};

class TextView : public View {
  APPKIT_CLASS(TextView)
 public:
  explicit TextView(const Rect& frame = {}) : View(frame) {}
  const String& string() const { return _string; }
  void setString(const String& text) { _string = text; }
  bool isEditable() const { return _editable; }
  void setEditable(bool on) { _editable = on; }
  bool isRichText() const { return _richText; }
  void setRichText(bool on) { _richText = on; }
  // Not retained.
  Object* delegate() const { return _delegate; }
  void setDelegate(Object* delegate) { _delegate = delegate; }
  bool acceptsFirstResponder() const override { return true; }
  // Taking the focus puts the caret after the last character.
  bool becomeFirstResponder() override;
  Range selectedRange() const { return _selection; }
  void setSelectedRange(Range range) { _selection = range; }
  // Types `text` over the selection, as the keyboard would (the delegate may refuse it);
  // inserts even while not editable when `ignoringEditable` (a field editor's own tab).
  bool insertText(const String& text, bool ignoringEditable = false);

 private:
  Range _selection;
  String _string;
  bool _editable = true;
  bool _richText = true;
  Object* _delegate = nullptr;
};

// A frame around one document view, which it retains and holds as its subview.
class ScrollView : public View {
  APPKIT_CLASS(ScrollView)
 public:
  explicit ScrollView(const Rect& frame = {}) : View(frame), _clipFrame(bounds()) {}
  ~ScrollView() override;
  View* documentView() const { return _documentView; }
  void setDocumentView(View* view);
  bool hasVerticalScroller() const { return _verticalScroller; }
  void setHasVerticalScroller(bool on) { _verticalScroller = on; }
  const Color& backgroundColor() const { return _background; }
  void setBackgroundColor(const Color& color) { _background = color; }
  bool drawsBackground() const { return _drawsBackground; }
  void setDrawsBackground(bool on) { _drawsBackground = on; }
  // The area the document shows through; tile() lays it out over the bounds.
  const Rect& clipFrame() const { return _clipFrame; }
  void setClipFrame(const Rect& frame) { _clipFrame = frame; }
  virtual void tile() { _clipFrame = bounds(); }
  // Whether the view draws a focus ring around itself now, as part of its own drawing. The
  // platform's scroll view draws none (the focus of its document is not ringed); a subclass
  // that rings itself answers from the state its last needsDisplay left.
  virtual bool drawsOwnFocusRing() const { return false; }

 private:
  View* _documentView = nullptr;
  bool _verticalScroller = false;
  Color _background = Color::white();
  bool _drawsBackground = true;
  Rect _clipFrame;
};

enum BoxType : int { kBoxPrimary = 0, kBoxSeparator = 2 };
enum TitlePosition : int { kNoTitle = 0, kAtTop = 2 };

// A titled frame whose content view (retained, a subview) fills its content area.
class Box : public View {
  APPKIT_CLASS(Box)
 public:
  explicit Box(const Rect& frame = {}) : View(frame) {}
  ~Box() override;
  const String& title() const { return _title; }
  void setTitle(const String& title) { _title = title; }
  int titlePosition() const { return _titlePosition; }
  void setTitlePosition(int position) { _titlePosition = position; }
  int boxType() const { return _boxType; }
  void setBoxType(int type) { _boxType = type; }
  View* contentView() const { return _contentView; }
  // Fits the view to the content area and makes it the only content.
  void setContentView(View* view);
  // The content area in the box's own (unflipped) coordinates.
  Rect contentRect() const;

  static constexpr double kTitleHeight = 16;
  static constexpr double kMargin = 5;

 private:
  String _title = u"Title";
  int _titlePosition = kAtTop;
  int _boxType = kBoxPrimary;
  View* _contentView = nullptr;
};

class TabView;

class TabViewItem : public Object {
  APPKIT_CLASS(TabViewItem)
 public:
  explicit TabViewItem(long identifier) : _identifier(identifier) {}
  ~TabViewItem() override;
  long identifier() const { return _identifier; }
  const String& label() const { return _label; }
  void setLabel(const String& label) { _label = label; }
  // Retained.
  View* view() const { return _view; }
  void setView(View* view);
  TabView* tabView() const { return _tabView; }

 private:
  friend class TabView;
  long _identifier;
  String _label;
  View* _view = nullptr;
  TabView* _tabView = nullptr;
};

// Tabs across the top; only the selected item's view is a subview, fitted to the content area.
class TabView : public View {
  APPKIT_CLASS(TabView)
 public:
  explicit TabView(const Rect& frame = {}) : View(frame) {}
  ~TabView() override;
  bool isFlipped() const override { return true; }
  // Retains the item; the first item added is selected.
  void addTabViewItem(TabViewItem* item);
  void removeTabViewItem(TabViewItem* item);
  const std::vector<TabViewItem*>& tabViewItems() const { return _items; }
  long numberOfTabViewItems() const { return long(_items.size()); }
  // Throws std::out_of_range for an index that names no item.
  void selectTabViewItemAtIndex(long index);
  TabViewItem* selectedTabViewItem() const { return _selected; }
  long indexOfSelectedTabViewItem() const;
  // Not retained.
  Object* delegate() const { return _delegate; }
  void setDelegate(Object* delegate) { _delegate = delegate; }
  // The area the selected page fills, in the tab view's (flipped) coordinates.
  Rect contentRect() const;
  // Every page shown, by index, in the order they were shown (for tests).
  const std::vector<long>& selectionHistory() const { return _history; }

  static constexpr double kTabHeight = 24;
  static constexpr double kMargin = 7;

 private:
  void show(TabViewItem* item);
  std::vector<TabViewItem*> _items;
  TabViewItem* _selected = nullptr;
  Object* _delegate = nullptr;
  std::vector<long> _history;
};

class TableColumn : public Object {
  APPKIT_CLASS(TableColumn)
 public:
  explicit TableColumn(const String& identifier) : _identifier(identifier) {}
  const String& identifier() const { return _identifier; }
  double width() const { return _width; }
  void setWidth(double width) { _width = width; }

 private:
  String _identifier;
  double _width = 100;
};

class TableView;
class TableViewDataSource {
 public:
  virtual long numberOfRowsInTableView(TableView* table) = 0;
  virtual String tableViewObjectValue(TableView* table, TableColumn* column, long row) = 0;

 protected:
  ~TableViewDataSource() = default;
};

class TableView : public Control {
  APPKIT_CLASS(TableView)
 public:
  explicit TableView(const Rect& frame = {}) : Control(frame) {}
  ~TableView() override;
  void addTableColumn(TableColumn* column);
  const std::vector<TableColumn*>& tableColumns() const { return _columns; }
  bool hasHeaderView() const { return _header; }
  // The stand-in keeps no header object: null removes the header.
  void setHeaderView(std::nullptr_t) { _header = false; }
  Object* delegate() const { return _delegate; }
  void setDelegate(Object* delegate) { _delegate = delegate; }
  Object* dataSource() const { return _dataSource; }
  void setDataSource(Object* dataSource) { _dataSource = dataSource; }
  const Selector& doubleAction() const { return _doubleAction; }
  void setDoubleAction(const Selector& action) { _doubleAction = action; }
  bool allowsMultipleSelection() const { return _multiple; }
  void setAllowsMultipleSelection(bool on) { _multiple = on; }
  bool allowsEmptySelection() const { return _empty; }
  void setAllowsEmptySelection(bool on) { _empty = on; }
  int selectionHighlightStyle() const { return _highlight; }
  void setSelectionHighlightStyle(int style) { _highlight = style; }
  const Color& backgroundColor() const { return _background; }
  void setBackgroundColor(const Color& color) { _background = color; }
  bool usesAlternatingRowBackgroundColors() const { return _alternating; }
  void setUsesAlternatingRowBackgroundColors(bool on) { _alternating = on; }
  // Asks the data source for the rows and the texts of the first column.
  void reloadData();
  long numberOfRows() const { return long(_rows.size()); }
  const std::vector<String>& rowTexts() const { return _rows; }
  const std::vector<long>& selectedRows() const { return _selection; }
  // The rows in ascending order; throws std::out_of_range for a row that does not exist.
  void selectRows(const std::vector<long>& rows);
  void deselectAll(Object*) { _selection.clear(); }
  long reloadCount() const { return _reloads; }
  bool acceptsFirstResponder() const override { return true; }

 private:
  std::vector<TableColumn*> _columns;
  bool _header = true;
  Object* _delegate = nullptr;
  Object* _dataSource = nullptr;
  Selector _doubleAction;
  bool _multiple = false;
  bool _empty = true;
  int _highlight = 0;
  Color _background = Color::white();
  bool _alternating = false;
  std::vector<String> _rows;
  std::vector<long> _selection;
  long _reloads = 0;
};

enum ProgressIndicatorStyle : int { kProgressIndicatorBarStyle = 0 };

class ProgressIndicator : public View {
  APPKIT_CLASS(ProgressIndicator)
 public:
  explicit ProgressIndicator(const Rect& frame = {}) : View(frame) {}
  double minValue() const { return _min; }
  void setMinValue(double v) { _min = v; }
  double maxValue() const { return _max; }
  void setMaxValue(double v) { _max = v; }
  double doubleValue() const { return _value; }
  void setDoubleValue(double v) { _value = v; }
  bool isIndeterminate() const { return _indeterminate; }
  void setIndeterminate(bool on) { _indeterminate = on; }
  bool isAnimating() const { return _animating; }
  void startAnimation(Object*) { _animating = true; }
  void stopAnimation(Object*) { _animating = false; }
  bool isDisplayedWhenStopped() const { return _displayedWhenStopped; }
  void setDisplayedWhenStopped(bool on) { _displayedWhenStopped = on; }
  int style() const { return _style; }
  void setStyle(int style) { _style = style; }

 private:
  double _min = 0, _max = 100, _value = 0;
  bool _indeterminate = true;
  bool _animating = false;
  bool _displayedWhenStopped = true;
  int _style = kProgressIndicatorBarStyle;
};

class Slider : public Control {
  APPKIT_CLASS(Slider)
 public:
  explicit Slider(const Rect& frame = {}) : Control(frame) {}
  double minValue() const { return _min; }
  void setMinValue(double v) { _min = v; }
  double maxValue() const { return _max; }
  void setMaxValue(double v) { _max = v; }
  long numberOfTickMarks() const { return _ticks; }
  void setNumberOfTickMarks(long n) { _ticks = n; }

 private:
  double _min = 0, _max = 1;
  long _ticks = 0;
};

// A picture file, referenced by path in the file system of mac/FileSystem.h; its size is read
// from the file when it is made.
class Image : public Object {
  APPKIT_CLASS(Image)
 public:
  // Null when the file is no readable PNG (or a failure is injected for Image).
  static Image* createByReferencingFile(const std::string& path);
  const std::string& path() const { return _path; }
  // Where the file lies on this machine (the path below a test's file-system root).
  const std::string& hostPath() const { return _hostPath; }
  const Size& size() const { return _size; }

 private:
  Image(const std::string& path, const std::string& hostPath, Size size)
      : _path(path), _hostPath(hostPath), _size(size) {}
  std::string _path;
  std::string _hostPath;
  Size _size;
};

enum ImageScaling : int { kImageScaleProportionallyDown = 0, kImageScaleAxesIndependently = 1 };

class ImageView : public Control {
  APPKIT_CLASS(ImageView)
 public:
  explicit ImageView(const Rect& frame = {}) : Control(frame) {}
  ~ImageView() override;
  Image* image() const { return _image; }
  void setImage(Image* image) { assignRetained(_image, image); }
  int imageScaling() const { return _scaling; }
  void setImageScaling(int scaling) { _scaling = scaling; }

 private:
  Image* _image = nullptr;
  int _scaling = kImageScaleProportionallyDown;
};

// A web view that loads nothing: it records what it was asked to load.
class WebView : public View {
  APPKIT_CLASS(WebView)
 public:
  struct Load {
    enum Kind { URL, HTML } kind;
    String text;     // the address, or the HTML document
    String baseURL;  // HTML only; empty for none
    bool operator==(const Load&) const = default;
  };
  explicit WebView(const Rect& frame = {}) : View(frame) {}
  void setMainFrameURL(const String& url) { _loads.push_back({Load::URL, url, {}}); }
  void loadHTMLString(const String& html, const String& baseURL) {
    _loads.push_back({Load::HTML, html, baseURL});
  }
  const std::vector<Load>& loads() const { return _loads; }
  // Prints the main frame's document (the stand-in counts the print runs).
  void printDocument() { ++_prints; }
  long printCount() const { return _prints; }

 private:
  std::vector<Load> _loads;
  long _prints = 0;
};

}  // namespace appkit
