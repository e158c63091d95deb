// DWLayout: a dialog window's description - the tree of layout objects with one top-level
// root box, the title, the content size and the window flags - with the builder that fills
// the tree and the layout engine that measures, sizes, stretches and places its objects.
//
// Usage:
//   DWLayout layout;
//   auto root = layout.setupLayout(700, true);         // a VBox root
//   layout.addLabel(root, 703, u"Default Settings"_uc);
//   auto row = layout.addHBox(root, 719);
//   layout.addFill(row, 720);
//   layout.addButton(row, 100, u"OK"_uc);
//   layout.layoutWindow();                             // once, before the window is made
//
// Positions are relative to the nearest enclosing frame: the window's content area, a
// bordered box (its children start at its insets) or a tab control (its pages). Sizes are
// outer sizes. `layoutWindow` runs once per tree: a second run would shift boxes again.
#pragma once

#include "core/text/ucstring.h"
#include "dialog/DWLayoutObject.h"

class DynamicWindow;

class DWLayout {
 public:
  DWLayout();
  DWLayout(const DWLayout&) = delete;
  DWLayout& operator=(const DWLayout&) = delete;

  virtual DWLayoutTree& mutableLayout() { return layout_; }
  virtual const DWLayoutTree& layout() const { return layout_; }
  virtual ucstring& mutableTitle() { return title_; }
  virtual const ucstring& title() const { return title_; }
  virtual void setWidth(int v) { width_ = v; }
  virtual int width() const { return width_; }
  virtual void setHeight(int v) { height_ = v; }
  virtual int height() const { return height_; }
  virtual void setShowBoxLines(bool v) { showBoxLines_ = v; }
  virtual bool showBoxLines() const { return showBoxLines_; }
  virtual void setResizableRight(bool v) { resizableRight_ = v; }
  virtual bool resizableRight() const { return resizableRight_; }
  virtual void setResizableDown(bool v) { resizableDown_ = v; }
  virtual bool resizableDown() const { return resizableDown_; }
  virtual void setLiveResize(bool v) { liveResize_ = v; }
  virtual bool liveResize() const { return liveResize_; }
  virtual void setHideTitlebarButtons(bool v) { hideTitlebarButtons_ = v; }
  virtual bool hideTitlebarButtons() const { return hideTitlebarButtons_; }
  virtual ~DWLayout();

  // ---- Building: each add appends a new object as the parent's last child ----

  // Empties the tree and makes the root: a VBox when `vertical`, else an HBox.
  DWLayoutIterator setupLayout(int rootID, bool vertical);
  DWLayoutIterator addHBox(DWLayoutIterator parent, int id);
  DWLayoutIterator addVBox(DWLayoutIterator parent, int id);
  // Vertical exactly when the parent is a VBox now.
  DWLayoutIterator addFill(DWLayoutIterator parent, int id);
  DWLayoutIterator addSpace(DWLayoutIterator parent, int id);
  DWLayoutIterator addTabControl(DWLayoutIterator parent, int id);
  DWLayoutIterator addTab(DWLayoutIterator parent, int id, const ucstring& title, bool vertical);
  DWLayoutIterator addButton(DWLayoutIterator parent, int id, const ucstring& text);
  DWLayoutIterator addLabel(DWLayoutIterator parent, int id, const ucstring& text);
  DWLayoutIterator addEdit(DWLayoutIterator parent, int id);
  DWLayoutIterator addMultiLineEdit(DWLayoutIterator parent, int id);
  DWLayoutIterator addCheckBox(DWLayoutIterator parent, int id, const ucstring& text);
  DWLayoutIterator addPicture(DWLayoutIterator parent, int id);

  // ---- Laying out and searching ----

  // Measures, sizes, stretches and places every object; sets the content size.
  void layoutWindow();
  DWLayoutIterator findLayoutObjectWithID(int id, bool* found) const;
  // Collapse or expand a box of the shown window and re-place the objects; `window` (may be
  // null) moves the controls and resizes the window.
  void collapseBox(int id, DynamicWindow* window);
  void expandBox(int id, DynamicWindow* window);

  // ---- Stages of layoutWindow and of the re-placement ----

  void measureLayoutObjects(DWLayoutIterator position);
  void calculateLayout(DWLayoutIterator position, bool sizing, bool placing);
  void expandLayoutObjects(DWLayoutIterator position, int width, int height, bool move);
  void moveLayoutObject(DWLayoutIterator position, int dx, int dy);
  // The gap between two neighbours along their box: down when `vertical`, else across.
  int getSpacingBetweenLayoutObjects(DWLayoutIterator first, DWLayoutIterator second,
                                     bool vertical);
  void calculateAdjustedBounds(DWLayoutIterator position);
  void resizeLayoutObjects(DWLayoutIterator position, DynamicWindow* window);

 private:
  DWLayoutIterator add(DWLayoutIterator parent, const DWLayoutObject& object);
  void collapseOrExpand(int id, bool collapse, DynamicWindow* window);
  void restretchChildren(DWLayoutIterator position, int oldWidth, int oldHeight);

  DWLayoutTree layout_;
  ucstring title_;
  int width_ = 0;
  int height_ = 0;
  bool showBoxLines_ = false;
  bool resizableRight_ = false;
  bool resizableDown_ = false;
  bool liveResize_ = false;
  bool hideTitlebarButtons_ = false;
};
