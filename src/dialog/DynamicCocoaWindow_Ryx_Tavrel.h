// DynamicCocoaWindow_Ryx_Tavrel: the window peer of one DynamicWindow on the macOS window
// toolkit. It owns the window and its content view, keeps every control made for a layout
// object in `controls` by key, holds the list data of editable combo boxes and the records of
// menu items, carries a small main menu of its own that it shows while the window is key, and
// holds the camera capture objects of a camera view. It is the window's delegate and the
// target, delegate and data source of all controls of its window.
//
// Keys of `controls`: the object id for the control of a layout object (for a bordered box
// its frame, for a tab page its tab view item); id + 100000 for a RadioGroup's box, id +
// 200000 for a multi-line Edit's scroll view, id + 300000 for a ListBox's scroll view.
//
// Ownership: the peer holds one reference of its own to each object in `controls` besides the
// dictionary's; disposeLayoutObjects gives both up. Back pointers (controller, layout, the
// modal session) are plain stores. The menu that was the application's when the window was
// shown is retained: the application may have held its last reference and let it go when our
// own menu replaced it.
//
// Besides building and tearing down, it shows, runs, places and sizes the window, acts on the
// control of one layout object (state, bounds, text, values, lists), and turns the controls'
// actions and delegate questions into the controller's forwarders. Every operation on a
// missing control does nothing and answers its neutral value.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <mutex>

#include "appkit/Capture.h"
#include "appkit/Window.h"
#include "dialog/CocoaHelperControls_Ryx_Tavrel.h"
#include "dialog/DWWindow.h"

class FunctionDebug;

class DynamicCocoaWindow_Ryx_Tavrel : public appkit::Object,
                                      public DWWindowPeer,
                                      public appkit::WindowDelegate,
                                      public appkit::ActionTarget,
                                      public appkit::ComboBoxDelegate,
                                      public appkit::TextViewDelegate,
                                      public CustomTextFieldDelegate_Ryx_Tavrel,
                                      public HyperlinkLabelDelegate_Ryx_Tavrel,
                                      public appkit::ComboBoxDataSource,
                                      public appkit::TableViewDataSource,
                                      public appkit::CaptureOutputDelegate {
  APPKIT_CLASS(DynamicCocoaWindow_Ryx_Tavrel)
 public:
  static constexpr long kRadioGroupBoxOffset = 100000;
  static constexpr long kMultiLineScrollOffset = 200000;
  static constexpr long kListBoxScrollOffset = 300000;

  // The new peer with its menus made; controls, comboBoxes and menuItems empty.
  explicit DynamicCocoaWindow_Ryx_Tavrel(DynamicWindow* controller);
  // Puts back the menu that was there when our own is still the application's, then releases
  // mainMenu, menuItems, comboBoxes, controls, view and window, in that order.
  ~DynamicCocoaWindow_Ryx_Tavrel() override;

  // ---- Window peer ----
  // The window's size is the layout's; width and height are not used.
  bool buildWindow(DWLayout* layout, int left, int top, int width, int height) override;
  void destroyWindow() override;
  void showWindow(bool modal) override;
  void hideWindow() override;
  void saveValues(DWLayoutIterator root) override;
  void setWindowSize(int width, int height) override;
  void setRelativeWindowSize(int width, int height) override;
  void setAutoresizesControls(bool autoresizes) override;
  void positionLayoutObject(DWLayoutIterator position) override;
  void setControlEnabled(DWLayoutIterator position, bool enabled) override;
  void setControlVisible(DWLayoutIterator position, bool visible) override;
  void setKeyboardFocusToControl(DWLayoutIterator position) override;
  bool isCheckBoxChecked(DWLayoutIterator position, bool* checked) override;
  bool getRadioGroupValue(DWLayoutIterator position, int* index) override;
  bool isRadioButtonChecked(DWLayoutIterator position, bool* checked) override;
  bool getComboBoxValue(DWLayoutIterator position) override;
  bool getProgressBarValue(DWLayoutIterator position) override;
  bool getListBoxSelection(DWLayoutIterator position, int fromLastSelection, int* row) override;
  void updateButtonLabel(DWLayoutIterator position) override;
  void updateLabelText(DWLayoutIterator position) override;
  void updateEditText(DWLayoutIterator position) override;
  void copyEditText(DWLayoutIterator position) override;

  // ---- Building and tearing down ----
  // Makes the Cocoa objects of the layout object at `position` (and of its children, for
  // boxes and tab controls) on `parent`.
  void createControls(DWLayoutIterator position, appkit::View* parent);
  // Tears down the Cocoa objects of the object at `position` and of everything under it.
  void disposeLayoutObjects(DWLayoutIterator position);
  // Gives each control its autoresizing mask from the object's stretch and move flags.
  void setResizingMask(DWLayoutIterator position);
  // Places the window's top-left corner at (left, top) from the main screen's top-left
  // corner; -1 centres on that axis.
  void setWindowPosition(long left, long top);

  // ---- Window operations ----
  // Turns on the radio button the RadioController at `position` names by its value and
  // turns its other buttons off.
  void setRadioButtons(DWLayoutIterator position);
  // A modal session that the caller pumps; none begins while a modal run or a session is on.
  void beginModalSession();
  void runModalSession();
  void endModalSession();
  void setWindowTitle(const appkit::String& title);
  // The window's left edge and its top edge measured down from its screen's top (as
  // setWindowPosition takes them), and its frame's size; 0 without a window.
  long getWindowPositionLeft() const;
  long getWindowPositionTop() const;
  long getWindowWidth() const;
  long getWindowHeight() const;

  // ---- Control operations ----
  // The layout rectangle the object's control covers (in its superview), or in screen
  // coordinates when `convertingToGlobal`; all zero without a control. Always false.
  bool getLayoutObjectBounds(DWLayoutIterator position, appkit::Rect* bounds, bool convertingToGlobal);
  // Shows page `page` (1-based) of the TabControl; a page that does not exist is ignored.
  void showTab(long page, DWLayoutIterator tabControl);
  // Types `text` at the insertion point of the Edit (a single-line one only while it is
  // being edited), then copies the Edit's text into the object.
  void insertTextInEdit(const appkit::String& text, DWLayoutIterator position);
  void clearEditText(DWLayoutIterator position);
  void updateCheckBoxChecked(DWLayoutIterator position);
  // The selected row of the RadioGroup; -1 when none or without a control.
  long getRadioGroupValue(DWLayoutIterator position);
  void updateRadioGroupValue(DWLayoutIterator position);
  void setProgressBarValue(DWLayoutIterator position);
  void updateWebViewURL(DWLayoutIterator position);
  void updateWebViewContent(DWLayoutIterator position);
  void printWebView(DWLayoutIterator position);

  // ---- Combo box and list box operations ----
  void copyComboBoxText(DWLayoutIterator position);
  void updateComboBoxText(DWLayoutIterator position);
  void updateComboBoxSelection(DWLayoutIterator position);
  void clearComboBox(DWLayoutIterator position);
  void addTextToComboBox(const appkit::String& text, DWLayoutIterator position);
  void addItemsToComboBox(const ucstringlist& items, DWLayoutIterator position);
  // An index outside the list is ignored.
  void removeItemFromComboBox(long index, DWLayoutIterator position);
  void reloadListBox(DWLayoutIterator position);
  long getListBoxSelectedItemCount(DWLayoutIterator position);
  ucstringlist getListBoxSelectedItems(DWLayoutIterator position);
  // The first selected row after `last` (-1: the first selected row); -1 when none.
  long getListBoxSelection(DWLayoutIterator position, long last);
  // Selects exactly the row `value` (none for a negative value); a row that does not exist
  // is ignored.
  void setListBoxSelection(DWLayoutIterator position);
  void removeSelectedItemsFromListBox(DWLayoutIterator position);

  // ---- Quick menus ----
  // Adds an entry per line to `menu`; with `quick`, lines name submenu paths ("A > B") and
  // values ("Name ; value"), and each entry gets a record in menuItems.
  void addMenuItems(const ucstringlist& lines, appkit::Menu* menu, int id, bool quick);
  // Drops the records of the entries of `menu` and of its supermenus.
  void removeMenuItemsForMenu(appkit::Menu* menu);

  // ---- Window delegate ----
  void windowDidBecomeKey(appkit::Window* window) override;
  void windowDidResignKey(appkit::Window* window) override;
  bool windowShouldClose(appkit::Window* window) override;

  // ---- Targets, delegates and data sources of the controls ----
  void performAction(const appkit::Selector& action, appkit::Object* sender) override;
  void customTextField_Ryx_Tavrel_updateContextualMenu(CustomTextField_Ryx_Tavrel* field,
                                                        appkit::Object* menu) override;
  void hyperlinkLabelClick_Ryx_Tavrel(HyperlinkLabel_Ryx_Tavrel* label) override;
  bool respondsToAction(const appkit::Selector& action) const override;
  void controlTextDidEndEditing(appkit::Control* control) override;
  bool controlTextViewDoCommandBySelector(appkit::Control* control, appkit::TextView* fieldEditor,
                                          const appkit::Selector& command) override;
  void textDidEndEditing(appkit::TextView* view) override;
  bool textViewShouldChangeText(appkit::TextView* view, appkit::Range range,
                                const appkit::String& replacement) override;
  bool textViewDoCommandBySelector(appkit::TextView* view, const appkit::Selector& command) override;
  appkit::Menu* textViewMenuForEvent(appkit::TextView* view, appkit::Menu* menu, long charIndex) override;
  void comboBoxWillPopUp(appkit::ComboBox* comboBox) override;
  void comboBoxSelectionDidChange(appkit::ComboBox* comboBox) override;
  appkit::String comboBoxCompletedString(appkit::ComboBox* comboBox, const appkit::String& typed) override;
  long comboBoxIndexOfItemWithStringValue(appkit::ComboBox* comboBox, const appkit::String& text) override;
  // An edited cell of a ListBox: the text replaces the item at `row` (or is appended).
  void tableViewSetObjectValue(appkit::TableView* table, const appkit::String& value, long row);
  long numberOfItemsInComboBox(appkit::ComboBox* comboBox) override;
  appkit::String comboBoxObjectValueForItemAtIndex(appkit::ComboBox* comboBox, long index) override;
  long numberOfRowsInTableView(appkit::TableView* table) override;
  appkit::String tableViewObjectValue(appkit::TableView* table, appkit::TableColumn* column,
                                      long row) override;

  // Stores the limit; unless it is -1 the frame interval becomes 1000 / limit milliseconds.
  void setCameraViewFPSLimit(int limit);

  // ---- Camera view (one per window; the position is not consulted) ----
  void startCamera(DWLayoutIterator position);
  void stopCamera(DWLayoutIterator position);
  // Empties `names` and fills it with the display names of the devices now connected (video,
  // then muxed); devices without a name are left out. Null does nothing.
  void getCameraViewCameraNames(ucstringlist* names);
  // Attaches the camera of that display name, else the first one; nothing without a session
  // or without an input.
  void selectCamera(const appkit::String& name, DWLayoutIterator position);
  // A device was connected or disconnected: a camera that went is replaced by the first one,
  // and the controller hears of the change for the window's camera view.
  void cameraDevicesDidChange(const appkit::Notification& notification);
  // The capture thread's frame: handed on at the rate limit, under the camera lock.
  void captureOutputDidOutputVideoFrame(appkit::CaptureDecompressedVideoOutput* output,
                                        appkit::PixelBuffer* frame) override;

  // ---- State ----
  DynamicWindow* controller() const { return _controller; }
  appkit::Window* window() const { return _window; }
  appkit::ModalSession* modalSession() const { return _modalSession; }
  appkit::View* view() const { return _view; }
  bool isRunningModal() const { return _isRunningModal; }
  void setIsRunningModal(bool on) { _isRunningModal = on; }
  bool isRunningModalSession() const { return _isRunningModalSession; }
  bool buildingWindow() const { return _buildingWindow; }
  bool windowShown() const { return _windowShown; }
  void setWindowShown(bool on) { _windowShown = on; }
  bool windowClosing() const { return _windowClosing; }
  void setWindowClosing(bool on) { _windowClosing = on; }
  bool needsEditMenu() const { return _needsEditMenu; }
  void setNeedsEditMenu(bool on) { _needsEditMenu = on; }
  appkit::Point showWindowPoint() const { return _showWindowPoint; }
  void setShowWindowPoint(appkit::Point point) { _showWindowPoint = point; }
  DWLayout* layout() const { return _layout; }
  // The control under `key`; null when none.
  appkit::Object* control(long key) const;
  const std::map<long, appkit::Object*>& controls() const { return _controls; }
  ComboBoxInfo_Ryx_Tavrel* comboBoxInfo(long id) const;
  const std::map<long, ComboBoxInfo_Ryx_Tavrel*>& comboBoxes() const { return _comboBoxes; }
  const std::map<std::uint64_t, DWMenuItemInfo_Ryx_Tavrel*>& menuItems() const { return _menuItems; }
  // The application's menu before ours (retained; null: there was none).
  appkit::Menu* fileMakerMainMenu() const { return _fileMakerMainMenu; }
  void setFileMakerMainMenu(appkit::Menu* menu) { appkit::assignRetained(_fileMakerMainMenu, menu); }
  appkit::Menu* mainMenu() const { return _mainMenu; }
  const std::vector<appkit::CaptureDevice*>& cameraViewDevices() const { return _cameraViewDevices; }
  appkit::CaptureSession* cameraViewSession() const { return _cameraViewSession; }
  appkit::CaptureDeviceInput* cameraViewInput() const { return _cameraViewInput; }
  appkit::CaptureDecompressedVideoOutput* cameraViewOutput() const { return _cameraViewOutput; }
  int cameraViewFPSLimit() const { return _cameraViewFPSLimit; }
  std::uint64_t cameraViewLastFrameTime() const { return _cameraViewLastFrameTime; }
  double cameraViewTimeBetweenFrames() const { return _cameraViewTimeBetweenFrames; }
  double cameraViewTimeBehind() const { return _cameraViewTimeBehind; }

 private:
  struct Creation;  // one createControls call: its debug scope and lines

  // Files `object` under `key`: the dictionary's reference is added to the creating one.
  void registerControl(long key, appkit::Object* object);
  // Removes the key and returns the object with the dictionary's reference given up (the
  // peer's own is left to the caller); null when the key is not there.
  appkit::Object* unregisterControl(long key);
  void dropControl(long key);

  // After a tab view or one of its pages passed `enabled` on to the controls on it: each
  // control under `position` whose own layout object is disabled is disabled again, so that a
  // container enables only what its objects leave enabled.
  void keepDisabledControlsDisabled(DWLayoutIterator position);

  void createBox(Creation& c, DWLayoutIterator position, appkit::View* parent);
  void createTabControl(Creation& c, DWLayoutIterator position, appkit::View* parent);
  void createChildren(DWLayoutIterator position, appkit::View* parent);
  void createButton(Creation& c, const DWLayoutObject& o, appkit::View* parent, bool small);
  void createLabel(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createEdit(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createCheckBox(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createRadioButton(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createRadioGroup(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createComboBox(Creation& c, DWLayoutObject& o, appkit::View* parent);
  void createListBox(Creation& c, DWLayoutObject& o, appkit::View* parent);
  void createProgressBar(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createSeparator(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createPicture(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createSlider(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createWebView(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void createCameraView(Creation& c, const DWLayoutObject& o, appkit::View* parent);
  void releaseCameraObjects();
  // The key under which `object` sits in `controls` (the last one); 0 when none.
  long keyOfControl(const appkit::Object* object) const;
  // The layout object with that id; false when there is none.
  bool findObject(long id, DWLayoutIterator* position) const;
  void buttonPress(appkit::Button* button);
  void menuItemClick(appkit::MenuItem* item);
  // While our own menu is the application's, the one that was there before (none included)
  // becomes the application's again.
  void takeDownEditMenu();

  DynamicWindow* _controller;
  appkit::Window* _window = nullptr;
  appkit::ModalSession* _modalSession = nullptr;
  appkit::View* _view = nullptr;
  bool _isRunningModal = false;
  bool _isRunningModalSession = false;
  bool _buildingWindow = false;
  bool _windowShown = false;
  bool _windowClosing = false;
  bool _needsEditMenu = false;
  appkit::Point _showWindowPoint;
  DWLayout* _layout = nullptr;
  std::map<long, appkit::Object*> _controls;
  std::map<long, ComboBoxInfo_Ryx_Tavrel*> _comboBoxes;
  std::map<std::uint64_t, DWMenuItemInfo_Ryx_Tavrel*> _menuItems;
  appkit::Menu* _fileMakerMainMenu = nullptr;
  appkit::Menu* _mainMenu = nullptr;
  void refreshCameraDevices();
  // Stops the session, detaches the frame receiver and removes the input under the camera
  // lock, then waits for a frame still being delivered before anything is released.
  void tearDownCamera(appkit::CaptureView* view);

  // Keeps frame deliveries from overlapping each other and the camera's teardown.
  std::recursive_mutex _cameraLock;
  std::vector<appkit::CaptureDevice*> _cameraViewDevices;
  appkit::CaptureSession* _cameraViewSession = nullptr;
  appkit::CaptureDeviceInput* _cameraViewInput = nullptr;
  appkit::CaptureDecompressedVideoOutput* _cameraViewOutput = nullptr;
  int _cameraViewFPSLimit = 0;
  std::uint64_t _cameraViewLastFrameTime = 0;
  double _cameraViewTimeBetweenFrames = 0;
  double _cameraViewTimeBehind = 0;
};

// The index of the first sub-menu marker of a quick-menu line: a ">" outside any pair of
// angle brackets; ucstring::npos when there is none.
size_t findSubMenuMarker(const ucstring& text);

// Makes DynamicWindow build its windows with DynamicCocoaWindow_Ryx_Tavrel peers.
void useCocoaWindowPeers();
