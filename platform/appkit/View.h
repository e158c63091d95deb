// View: the view tree of the window-toolkit stand-in, and the protocols through which views
// reach the objects that serve them.
//
// A view has a frame in its superview's coordinates. A view that is not flipped has its
// origin at the bottom-left corner of its bounds (y grows upwards); a flipped one at the
// top-left (y grows downwards). A superview retains its subviews.
#pragma once

#include <vector>

#include "appkit/Object.h"

namespace appkit {

class View;
class Window;
class Menu;
class Control;
class TextView;

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }
};

struct Range {
  long location = 0, length = 0;
  bool operator==(const Range&) const = default;
};

// The object that receives a control's action: `action` names the method the control asks for.
class ActionTarget {
 public:
  virtual void performAction(const Selector& action, Object* sender) = 0;
  // Whether an action that travels the responder chain stops here.
  virtual bool respondsToAction(const Selector&) const { return true; }

 protected:
  ~ActionTarget() = default;
};

enum EventModifierFlags : unsigned long {
  kShiftKeyMask = 1ul << 17,
  kCommandKeyMask = 1ul << 20,
};

// Autoresizing masks: which of a view's margins and sizes follow its superview's size.
enum AutoresizingMask : unsigned {
  kViewNotSizable = 0,
  kViewMinXMargin = 1,
  kViewWidthSizable = 2,
  kViewMaxXMargin = 4,
  kViewMinYMargin = 8,
  kViewHeightSizable = 16,
  kViewMaxYMargin = 32,
};

class Responder : public Object {
 public:
  static constexpr const char* kClass = "Responder";
  const char* className() const override { return kClass; }

  virtual bool acceptsFirstResponder() const { return false; }
  virtual bool becomeFirstResponder() { return true; }
  virtual bool resignFirstResponder() { return true; }
};

class View : public Responder {
  APPKIT_CLASS(View)
 public:
  explicit View(const Rect& frame = {});
  ~View() override;

  const Rect& frame() const { return _frame; }
  Rect bounds() const { return {0, 0, _frame.width, _frame.height}; }
  // A new size resizes the subviews by their autoresizing masks when autoresizesSubviews is on.
  void setFrame(const Rect& frame);
  void setFrameSize(const Size& size);
  void setFrameOrigin(const Point& origin);
  virtual bool isFlipped() const { return false; }

  View* superview() const { return _superview; }
  const std::vector<View*>& subviews() const { return _subviews; }
  // Retains the view and puts it on top of the others, taking it from any former superview.
  void addSubview(View* view);
  // Leaves the superview, which releases the view (so this may destroy it).
  void removeFromSuperview();
  void removeFromSuperviewWithoutNeedingDisplay();
  bool isDescendantOf(const View* view) const;
  // The window whose content view this view is or lies in; null when none.
  Window* window() const;

  bool isHidden() const { return _hidden; }
  void setHidden(bool hidden) { _hidden = hidden; }
  bool isHiddenOrHasHiddenAncestor() const;

  // -1 for a view that keeps no tag.
  virtual long tag() const { return -1; }
  const String& toolTip() const { return _toolTip; }
  void setToolTip(const String& toolTip) { _toolTip = toolTip; }

  unsigned autoresizingMask() const { return _autoresizingMask; }
  void setAutoresizingMask(unsigned mask) { _autoresizingMask = mask; }
  bool autoresizesSubviews() const { return _autoresizesSubviews; }
  void setAutoresizesSubviews(bool on) { _autoresizesSubviews = on; }

  virtual bool needsDisplay() const { return _needsDisplay; }
  void setNeedsDisplay(bool needs) { _needsDisplay = needs; }

  // A press and a release of the mouse button over the view (the scripted driver's clicks on
  // views that are no buttons).
  virtual void mouseDown() {}
  virtual void mouseUp() {}

 private:
  friend class Window;
  void resizeSubviews(const Size& oldSize);
  void resizeWithOldSuperviewSize(const Size& oldSize);

  Rect _frame;
  View* _superview = nullptr;
  Window* _window = nullptr;  // set on a window's content view only
  std::vector<View*> _subviews;
  bool _hidden = false;
  bool _needsDisplay = true;
  bool _autoresizesSubviews = true;
  unsigned _autoresizingMask = kViewNotSizable;
  String _toolTip;
};

// The frame of `view` in the coordinates of `ancestor` (a superview at any depth, or null for
// the window's content view), as a rectangle whose origin is its top-left corner with y
// growing downwards. Each level is converted by whether its superview is flipped.
Rect frameInAncestorFromTop(const View* view, const View* ancestor);

}  // namespace appkit
