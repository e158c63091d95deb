#include "appkit/View.h"

#include <algorithm>

#include "appkit/Window.h"

namespace appkit {

View::View(const Rect& frame) : _frame(frame) {}

View::~View() {
  for (View* view : _subviews) {
    view->_superview = nullptr;
    view->release();
  }
}

void View::setFrame(const Rect& frame) {
  const Size old = _frame.size();
  _frame = frame;
  if (old != frame.size()) resizeSubviews(old);
  _needsDisplay = true;
}

void View::setFrameSize(const Size& size) { setFrame({_frame.x, _frame.y, size.width, size.height}); }

void View::setFrameOrigin(const Point& origin) { _frame.x = origin.x, _frame.y = origin.y; }

void View::addSubview(View* view) {
  if (!view || view == this) return;
  view->retain();
  view->removeFromSuperview();
  view->_superview = this;
  _subviews.push_back(view);
}

void View::removeFromSuperview() {
  View* parent = _superview;
  if (!parent) return;
  auto& list = parent->_subviews;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  _superview = nullptr;
  parent->_needsDisplay = true;
  release();
}

void View::removeFromSuperviewWithoutNeedingDisplay() {
  View* parent = _superview;
  if (!parent) return;
  const bool needed = parent->_needsDisplay;
  removeFromSuperview();
  parent->_needsDisplay = needed;
}

bool View::isDescendantOf(const View* view) const {
  for (const View* v = this; v; v = v->_superview)
    if (v == view) return true;
  return false;
}

Window* View::window() const {
  const View* v = this;
  while (v->_superview) v = v->_superview;
  return v->_window;
}

bool View::isHiddenOrHasHiddenAncestor() const {
  for (const View* v = this; v; v = v->_superview)
    if (v->_hidden) return true;
  return false;
}

void View::resizeSubviews(const Size& oldSize) {
  if (!_autoresizesSubviews) return;
  for (View* view : _subviews) view->resizeWithOldSuperviewSize(oldSize);
}

namespace {

// Shares `delta` equally among the flexible parts of one axis: (low margin, size, high margin).
void resizeAxis(double& origin, double& size, double delta, bool lowFlexible, bool sizeFlexible,
                bool highFlexible) {
  const int parts = int(lowFlexible) + int(sizeFlexible) + int(highFlexible);
  if (parts == 0) return;
  const double share = delta / parts;
  if (lowFlexible) origin += share;
  if (sizeFlexible) size = std::max(0.0, size + share);
}

}  // namespace

void View::resizeWithOldSuperviewSize(const Size& oldSize) {
  if (!_superview || _autoresizingMask == kViewNotSizable) return;
  const Size now = _superview->_frame.size();
  Rect frame = _frame;
  resizeAxis(frame.x, frame.width, now.width - oldSize.width, _autoresizingMask & kViewMinXMargin,
             _autoresizingMask & kViewWidthSizable, _autoresizingMask & kViewMaxXMargin);
  // The min-y margin lies at the origin's side: the bottom, or the top of a flipped superview.
  resizeAxis(frame.y, frame.height, now.height - oldSize.height, _autoresizingMask & kViewMinYMargin,
             _autoresizingMask & kViewHeightSizable, _autoresizingMask & kViewMaxYMargin);
  setFrame(frame);
}

Rect frameInAncestorFromTop(const View* view, const View* ancestor) {
  Rect result{0, 0, view->frame().width, view->frame().height};
  for (const View* v = view; v && v != ancestor && v->superview(); v = v->superview()) {
    const View* parent = v->superview();
    const Rect& f = v->frame();
    const double top = parent->isFlipped() ? f.y : parent->frame().height - f.y - f.height;
    result.x += f.x;
    result.y += top;
  }
  return result;
}

}  // namespace appkit
