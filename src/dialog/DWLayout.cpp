#include "dialog/DWLayout.h"

#include <algorithm>

#include "core/log/DebugLog.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "dialog/DWLayoutMetrics.h"
#include "dialog/DWPicture.h"
#include "dialog/DWWindow.h"

namespace {

struct Insets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

DWLayoutObject& at(DWLayoutTree::tree_node* node) { return node->data; }

// A bordered box's own frame; boxes without a border have none.
Insets boxInsets(const DWLayoutObject& box) {
  Insets insets;
  if (!box.isBorderedBox()) return insets;
  getLayoutObjectSpacing(DWLOSpaceTypeBoxLeftTop, &insets.left, &insets.top);
  getLayoutObjectSpacing(DWLOSpaceTypeBoxRightBottom, &insets.right, &insets.bottom);
  if (!box.text().empty()) insets.bottom += 14;
  return insets;
}

Insets tabInsets() {
  Insets insets;
  getLayoutObjectSpacing(DWLOSpaceTypeTabLeftTop, &insets.left, &insets.top);
  getLayoutObjectSpacing(DWLOSpaceTypeTabRightBottom, &insets.right, &insets.bottom);
  return insets;
}

Insets windowMargins() {
  Insets margins;
  getLayoutObjectSpacing(DWLOSpaceTypeWindowLeftTop, &margins.left, &margins.top);
  getLayoutObjectSpacing(DWLOSpaceTypeWindowRightBottom, &margins.right, &margins.bottom);
  return margins;
}

int spacing(DWLOSpaceType type, bool vertical) {
  int horizontal = 0;
  int down = 0;
  getLayoutObjectSpacing(type, &horizontal, &down);
  return vertical ? down : horizontal;
}

int currentWidth(const DWLayoutObject& o) { return o.aWidth() ? o.aWidth() : o.width(); }
int currentHeight(const DWLayoutObject& o) { return o.aHeight() ? o.aHeight() : o.height(); }

void clampToLimits(DWLayoutObject& o, int* width, int* height) {
  if (o.minWidth() > 0) *width = std::max(*width, o.minWidth());
  if (o.maxWidth() > 0) *width = std::min(*width, o.maxWidth());
  if (o.minHeight() > 0) *height = std::max(*height, o.minHeight());
  if (o.maxHeight() > 0) *height = std::min(*height, o.maxHeight());
}

// The width a control's text wraps at when the control may be at most `maxWidth` wide (0: no
// limit): the room its padding leaves, which is the width the control draws the text in, so
// the measured height holds every line the control shows.
int textWrapWidth(DWLOType type, int maxWidth) {
  if (maxWidth <= 0) return 0;
  DWLOMetrics metrics;
  getLayoutObjectMetrics(type, &metrics);
  if (!metrics.measureText) return maxWidth;
  return std::max(1, maxWidth - metrics.padWidth);
}

void measurePicture(DWLayoutObject& o) {
  o.setWidth(0);
  o.setHeight(0);
  if ((o.features() & DWLOPictureResource) == 0) return;
  int width = 0;
  int height = 0;
  const DWPictureFailure failure = dwPictureResourceSize(o.text(), &width, &height);
  if (failure != DWPictureFailure::None) {
    if (debugMode())
      debugOutput("DW_Layout", __LINE__,
                  ucstring(ucStrCat() + dwPictureFailureText(failure) +
                           stringFromInteger(o.objectID()).c_str() + "; " + o.text()),
                  0);
    return;
  }
  o.setWidth(std::max(o.minWidth(), width));
  o.setHeight(std::max(o.minHeight(), height));
}

void measureRadioGroup(DWLayoutObject& o) {
  static const ucstring kNoItems = u"No Items"_uc;
  if (o.items().empty()) o.mutableItems().push_back(kNoItems);
  Insets frame;
  getLayoutObjectSpacing(DWLOSpaceTypeBoxLeftTop, &frame.left, &frame.top);
  getLayoutObjectSpacing(DWLOSpaceTypeBoxRightBottom, &frame.right, &frame.bottom);
  DWLOMetrics metrics;
  getLayoutObjectMetrics(DWLOTypeRadioGroup, &metrics);
  int widest = 0;
  int tallest = 0;
  for (const ucstring& item : o.items()) {
    int width = o.maxWidth() > 0 ? o.maxWidth() - frame.left - frame.right : 0;
    int height = 0;
    calculateLayoutObjectSize(DWLOTypeRadioGroup, item, &width, &height);
    widest = std::max(widest, width);
    tallest = std::max(tallest, height);
  }
  const int count = static_cast<int>(o.items().size());
  int width = widest + frame.left + frame.right;
  int height = count * tallest + frame.top + frame.bottom + (count - 1) * metrics.rowGap;
  clampToLimits(o, &width, &height);
  o.setWidth(width);
  o.setHeight(height);
}

}  // namespace

DWLayout::DWLayout() = default;

DWLayout::~DWLayout() = default;

// ---- Building ----

DWLayoutIterator DWLayout::add(DWLayoutIterator parent, const DWLayoutObject& object) {
  return layout_.append_child(parent, object);
}

DWLayoutIterator DWLayout::setupLayout(int rootID, bool vertical) {
  layout_.clear();
  DWLayoutObject root;
  if (vertical)
    root.setAsVBox(rootID);
  else
    root.setAsHBox(rootID);
  return layout_.insert(layout_.end(), root);
}

DWLayoutIterator DWLayout::addHBox(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsHBox(id);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addVBox(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsVBox(id);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addFill(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsFill(id, parent.node && parent->type() == DWLOTypeVBox);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addSpace(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsSpace(id);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addTabControl(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsTabControl(id);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addTab(DWLayoutIterator parent, int id, const ucstring& title,
                                  bool vertical) {
  DWLayoutObject o;
  o.setAsTab(id, title, vertical);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addButton(DWLayoutIterator parent, int id, const ucstring& text) {
  DWLayoutObject o;
  o.setAsButton(id, text);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addLabel(DWLayoutIterator parent, int id, const ucstring& text) {
  DWLayoutObject o;
  o.setAsLabel(id, text);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addEdit(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsEdit(id);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addMultiLineEdit(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsMultiLineEdit(id);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addCheckBox(DWLayoutIterator parent, int id, const ucstring& text) {
  DWLayoutObject o;
  o.setAsCheckBox(id, text);
  return add(parent, o);
}

DWLayoutIterator DWLayout::addPicture(DWLayoutIterator parent, int id) {
  DWLayoutObject o;
  o.setAsPicture(id);
  return add(parent, o);
}

DWLayoutIterator DWLayout::findLayoutObjectWithID(int id, bool* found) const {
  return DWFindLayoutObjectWithID(layout_, id, found);
}

// ---- Laying out ----

void DWLayout::layoutWindow() {
  if (layout_.empty()) return;
  const DWLayoutIterator root = layout_.begin();
  const Insets margins = windowMargins();
  measureLayoutObjects(root);
  calculateLayout(root, true, true);
  expandLayoutObjects(root, root->width(), root->height(), true);
  moveLayoutObject(root, margins.left, margins.top);
  setWidth(root->width() + margins.left + margins.right);
  setHeight(root->height() + margins.top + margins.bottom);

  calculateAdjustedBounds(root);
  if (root->aWidth() == 0 && root->aHeight() == 0) return;
  root->setRLeft(root->left());
  root->setRTop(root->top());
  root->setRWidth(currentWidth(*root));
  root->setRHeight(currentHeight(*root));
  root->setRBoundsSet(true);
  resizeLayoutObjects(root, nullptr);
  if (root->aWidth()) setWidth(root->aWidth() + margins.left + margins.right);
  if (root->aHeight()) setHeight(root->aHeight() + margins.top + margins.bottom);
}

void DWLayout::measureLayoutObjects(DWLayoutIterator position) {
  DWLayoutObject& node = *position;
  for (auto* child = position.node->first_child; child; child = child->next_sibling) {
    measureLayoutObjects(DWLayoutIterator(child));
    DWLayoutObject& c = at(child);
    if (c.expandableRight()) node.setExpandableRight(true);
    if (c.expandableDown()) node.setExpandableDown(true);
    if (node.type() != DWLOTypeTabControl && child->next_sibling) {
      DWLayoutObject& next = at(child->next_sibling);
      if (node.type() == DWLOTypeHBox)
        next.setMoveableRight(c.expandableRight() || c.moveableRight());
      else
        next.setMoveableDown(c.expandableDown() || c.moveableDown());
    }
  }
  node.setWidth(0);
  node.setHeight(0);

  DWLOMetrics metrics;
  getLayoutObjectMetrics(node.type(), &metrics);
  const bool vertical = (node.features() & DWLOVertical) != 0;
  switch (node.type()) {
    case DWLOTypeHBox:
    case DWLOTypeVBox:
      break;
    case DWLOTypeLabel:
      node.setExpandableRight((node.features() & DWLOLabelExpandRight) != 0);
      node.setExpandableDown((node.features() & DWLOLabelExpandDown) != 0);
      break;
    case DWLOTypeEdit:
      node.setExpandableRight(node.maxWidth() == 0);
      node.setExpandableDown((node.features() & DWLOEditMultiLine) != 0 && node.maxHeight() == 0);
      break;
    case DWLOTypeFill:
    case DWLOTypeSeparator:
    case DWLOTypeSlider:
      node.setExpandableRight(!vertical);
      node.setExpandableDown(vertical);
      break;
    case DWLOTypeSpace:
      node.setExpandableRight(node.maxWidth() == 0 || node.minWidth() < node.maxWidth());
      node.setExpandableDown(node.maxHeight() == 0 || node.minHeight() < node.maxHeight());
      break;
    default:
      node.setExpandableRight(metrics.expandRight);
      node.setExpandableDown(metrics.expandDown);
      break;
  }
  node.setSkipExpand(false);

  if (node.type() < DWLOTypeButton) return;
  const bool inHBox =
      position.node->parent && at(position.node->parent).type() == DWLOTypeHBox;
  switch (node.type()) {
    case DWLOTypeRadioGroup:
      measureRadioGroup(node);
      break;
    case DWLOTypeSeparator:
      if (inHBox) {
        node.setWidth(metrics.height);
        node.setHeight(std::max(node.minHeight(), metrics.minWidth / 2));
      } else {
        node.setWidth(std::max(node.minWidth(), metrics.minWidth));
        node.setHeight(metrics.height);
      }
      break;
    case DWLOTypeSlider:
      if (inHBox) {
        node.setWidth(metrics.height);
        node.setHeight(std::max(node.minHeight(), metrics.minWidth));
      } else {
        node.setWidth(std::max(node.minWidth(), metrics.minWidth));
        node.setHeight(metrics.height);
      }
      break;
    case DWLOTypePicture:
      measurePicture(node);
      break;
    default: {
      int width = textWrapWidth(node.type(), node.maxWidth());
      int height = 0;
      calculateLayoutObjectSize(node.type(), node.text(), &width, &height);
      clampToLimits(node, &width, &height);
      node.setWidth(width);
      node.setHeight(height);
      break;
    }
  }
}

int DWLayout::getSpacingBetweenLayoutObjects(DWLayoutIterator first, DWLayoutIterator second,
                                             bool vertical) {
  const DWLOType a = first->type();
  const DWLOType b = second->type();
  auto either = [&](DWLOType t) { return a == t || b == t; };
  if (either(DWLOTypeFill) || either(DWLOTypeSpace)) return 0;
  const bool aBox = a == DWLOTypeHBox || a == DWLOTypeVBox;
  const bool bBox = b == DWLOTypeHBox || b == DWLOTypeVBox;
  if (aBox || bBox)
    return either(DWLOTypeRadioController) ? 0 : spacing(DWLOSpaceTypeBesideBox, vertical);
  if (a != b)
    return either(DWLOTypeRadioController) ? 0 : spacing(DWLOSpaceTypeSiblings, vertical);
  switch (a) {
    case DWLOTypeButton:
      return spacing(DWLOSpaceTypeButtons, vertical);
    case DWLOTypeSmallButton:
      return spacing(DWLOSpaceTypeSmallButtons, vertical);
    case DWLOTypeEdit:
      return spacing(DWLOSpaceTypeEdits, vertical);
    case DWLOTypeCheckBox:
      return spacing(DWLOSpaceTypeCheckBoxes, vertical);
    case DWLOTypeRadioGroup:
    case DWLOTypeRadioButton:
      return spacing(DWLOSpaceTypeRadioButtons, vertical);
    case DWLOTypeRadioController:
      return 0;
    default:
      return spacing(DWLOSpaceTypeSiblings, vertical);
  }
}

void DWLayout::calculateLayout(DWLayoutIterator position, bool sizing, bool placing) {
  DWLayoutObject& node = *position;
  if (!position.node->first_child) return;

  if (node.type() == DWLOTypeTabControl) {
    const Insets insets = tabInsets();
    const int sideways = insets.left + insets.right;
    const int upright = insets.top + insets.bottom;
    if (sizing) {
      int contentWidth = 0;
      int contentHeight = 0;
      for (auto* page = position.node->first_child; page; page = page->next_sibling) {
        calculateLayout(DWLayoutIterator(page), true, false);
        contentWidth = std::max(contentWidth, at(page).width());
        contentHeight = std::max(contentHeight, at(page).height());
        if (node.moveableRight()) at(page).setMoveableRight(true);
        if (node.moveableDown()) at(page).setMoveableDown(true);
      }
      contentWidth = std::max(contentWidth, node.minWidth());
      contentHeight = std::max(contentHeight, node.minHeight());
      node.setWidth(contentWidth + sideways);
      node.setHeight(contentHeight + upright);
    }
    if (placing) {
      const int innerWidth = node.width() - sideways;
      const int innerHeight = node.height() - upright;
      for (auto* page = position.node->first_child; page; page = page->next_sibling) {
        expandLayoutObjects(DWLayoutIterator(page), innerWidth, innerHeight, false);
        at(page).setWidth(innerWidth);
        at(page).setHeight(innerHeight);
        calculateLayout(DWLayoutIterator(page), false, true);
      }
      for (auto* page = position.node->first_child; page; page = page->next_sibling)
        moveLayoutObject(DWLayoutIterator(page), insets.left, 0);
    }
    return;
  }
  if (!node.isBox()) return;

  const bool vertical = node.type() == DWLOTypeVBox;
  for (auto* child = position.node->first_child; child; child = child->next_sibling) {
    DWLayoutObject& c = at(child);
    if (child->first_child) {
      calculateLayout(DWLayoutIterator(child), sizing, placing);
    } else if (sizing) {
      if (c.type() == DWLOTypeFill) {
        int gap = 0;
        if (child->prev_sibling && child->next_sibling)
          gap = getSpacingBetweenLayoutObjects(DWLayoutIterator(child->prev_sibling),
                                               DWLayoutIterator(child->next_sibling), vertical);
        c.setWidth(vertical ? 0 : gap);
        c.setHeight(vertical ? gap : 0);
      } else if (c.type() == DWLOTypeSpace) {
        c.setWidth(c.minWidth());
        c.setHeight(c.minHeight());
      } else {
        c.setLeft(0);
        c.setTop(0);
      }
    }
  }

  const Insets insets = boxInsets(node);
  if (sizing) {
    int contentWidth = 0;
    int contentHeight = 0;
    for (auto* child = position.node->first_child; child; child = child->next_sibling) {
      DWLayoutObject& c = at(child);
      const int gap = child->prev_sibling ? getSpacingBetweenLayoutObjects(
                                                DWLayoutIterator(child->prev_sibling),
                                                DWLayoutIterator(child), vertical)
                                          : 0;
      if (vertical) {
        contentWidth = std::max(contentWidth, c.width());
        contentHeight += gap + c.height();
      } else {
        contentWidth += gap + c.width();
        contentHeight = std::max(contentHeight, c.height());
      }
      if (node.moveableRight()) c.setMoveableRight(true);
      if (node.moveableDown()) c.setMoveableDown(true);
    }
    const int sideways = insets.left + insets.right;
    const int upright = insets.top + insets.bottom;
    node.setWidth(contentWidth + sideways);
    node.setHeight(contentHeight + upright);
    const int raisedWidth = std::max(contentWidth, node.minWidth() - sideways);
    const int raisedHeight = std::max(contentHeight, node.minHeight() - upright);
    // Stretched at the box's outer size, so that children across it get the inner size.
    if (raisedWidth > contentWidth || raisedHeight > contentHeight) {
      expandLayoutObjects(position, raisedWidth + sideways, raisedHeight + upright, false);
      node.setWidth(raisedWidth + sideways);
      node.setHeight(raisedHeight + upright);
    }
  }

  if (placing) {
    const int innerWidth = node.width() - insets.left - insets.right;
    const int innerHeight = node.height() - insets.top - insets.bottom;
    for (auto* child = position.node->first_child; child; child = child->next_sibling) {
      if (!child->first_child) continue;
      if (vertical)
        expandLayoutObjects(DWLayoutIterator(child), innerWidth, at(child).height(), true);
      else
        expandLayoutObjects(DWLayoutIterator(child), at(child).width(), innerHeight, true);
    }
    auto* first = position.node->first_child;
    if (insets.left > 0 || insets.top > 0)
      moveLayoutObject(DWLayoutIterator(first), insets.left, insets.top);
    int running = vertical ? insets.top + at(first).height() : insets.left + at(first).width();
    for (auto* child = first->next_sibling; child; child = child->next_sibling) {
      const int gap = getSpacingBetweenLayoutObjects(DWLayoutIterator(child->prev_sibling),
                                                     DWLayoutIterator(child), vertical);
      if (vertical) {
        moveLayoutObject(DWLayoutIterator(child), insets.left, running + gap);
        running += gap + at(child).height();
      } else {
        moveLayoutObject(DWLayoutIterator(child), running + gap, insets.top);
        running += gap + at(child).width();
      }
    }
  }
}

// A container made larger stretches its own children to its new size too.
void DWLayout::restretchChildren(DWLayoutIterator position, int oldWidth, int oldHeight) {
  DWLayoutObject& node = *position;
  if (!position.node->first_child) return;
  if (node.isBox()) {
    const int width = node.width();
    const int height = node.height();
    node.setWidth(oldWidth);
    node.setHeight(oldHeight);
    expandLayoutObjects(position, width, height, true);
    node.setWidth(width);
    node.setHeight(height);
  } else if (node.type() == DWLOTypeTabControl) {
    const Insets insets = tabInsets();
    const int innerWidth = node.width() - insets.left - insets.right;
    const int innerHeight = node.height() - insets.top - insets.bottom;
    for (auto* page = position.node->first_child; page; page = page->next_sibling) {
      DWLayoutObject& p = at(page);
      if (p.width() >= innerWidth && p.height() >= innerHeight) continue;
      expandLayoutObjects(DWLayoutIterator(page), std::max(innerWidth, p.width()),
                          std::max(innerHeight, p.height()), true);
    }
  }
}

void DWLayout::expandLayoutObjects(DWLayoutIterator position, int width, int height, bool move) {
  DWLayoutObject& node = *position;
  if (!position.node->first_child || !node.isBox()) return;
  const bool vertical = node.type() == DWLOTypeVBox;
  const Insets insets = boxInsets(node);
  auto takesPart = [](const DWLayoutObject& c) {
    return !(c.isBox() && !c.isBorderedBox()) && c.type() != DWLOTypeSpace;
  };
  auto stretchesAlong = [vertical](const DWLayoutObject& c) {
    return vertical ? c.expandableDown() : c.expandableRight();
  };
  auto along = [vertical](const DWLayoutObject& c) { return vertical ? c.height() : c.width(); };

  int extra = vertical ? height - node.height() : width - node.width();
  int count = 0;
  for (auto* child = position.node->first_child; child; child = child->next_sibling) {
    DWLayoutObject& c = at(child);
    if (!takesPart(c)) continue;
    if (stretchesAlong(c)) {
      ++count;
      extra += along(c);
      c.setSkipExpand(false);
    }
    const bool stretchesAcross = vertical ? c.expandableRight() : c.expandableDown();
    if (stretchesAcross) {
      const int oldWidth = c.width();
      const int oldHeight = c.height();
      if (vertical)
        c.setWidth(width - insets.left - insets.right);
      else
        c.setHeight(height - insets.top - insets.bottom);
      if (c.width() > oldWidth || c.height() > oldHeight)
        restretchChildren(DWLayoutIterator(child), oldWidth, oldHeight);
    }
  }

  if (extra > 0 && count > 0) {
    int share = extra / count;
    bool restart = true;
    while (restart) {
      restart = false;
      for (auto* child = position.node->first_child; child; child = child->next_sibling) {
        DWLayoutObject& c = at(child);
        if (!takesPart(c) || !stretchesAlong(c) || c.skipExpand() || along(c) < share) continue;
        c.setSkipExpand(true);
        --count;
        extra -= along(c);
        if (count >= 1 && extra > 0) {
          share = extra / count;
          restart = true;
        }
        break;
      }
    }
  }

  if (extra > 0 && count > 0) {
    const int share = extra / count;
    for (auto* child = position.node->first_child; child; child = child->next_sibling) {
      DWLayoutObject& c = at(child);
      if (!takesPart(c) || !stretchesAlong(c) || c.skipExpand() || along(c) >= share) continue;
      const int growth = share - along(c);
      const int oldWidth = c.width();
      const int oldHeight = c.height();
      if (vertical)
        c.setHeight(share);
      else
        c.setWidth(share);
      restretchChildren(DWLayoutIterator(child), oldWidth, oldHeight);
      if (move)
        for (auto* later = child->next_sibling; later; later = later->next_sibling)
          moveLayoutObject(DWLayoutIterator(later), vertical ? 0 : growth, vertical ? growth : 0);
    }
  }

  node.setWidth(std::max(node.width(), width));
  node.setHeight(std::max(node.height(), height));
}

void DWLayout::moveLayoutObject(DWLayoutIterator position, int dx, int dy) {
  DWLayoutObject& node = *position;
  node.setLeft(node.left() + dx);
  node.setTop(node.top() + dy);
  if (!node.isBox() || node.isBorderedBox()) return;
  for (auto* child = position.node->first_child; child; child = child->next_sibling)
    moveLayoutObject(DWLayoutIterator(child), dx, dy);
}

// ---- Collapsed boxes and re-placement ----

void DWLayout::calculateAdjustedBounds(DWLayoutIterator position) {
  DWLayoutObject& node = *position;
  if (node.collapsed() || !position.node->first_child) return;

  if (node.type() == DWLOTypeTabControl) {
    const Insets insets = tabInsets();
    const int sideways = insets.left + insets.right;
    const int upright = insets.top + insets.bottom;
    node.setAWidth(0);
    node.setAHeight(0);
    int width = node.width() - sideways;
    int height = node.height() - upright;
    for (auto* page = position.node->first_child; page; page = page->next_sibling) {
      calculateAdjustedBounds(DWLayoutIterator(page));
      width = std::max(width, currentWidth(at(page)));
      height = std::max(height, currentHeight(at(page)));
    }
    if (width + sideways != node.width()) node.setAWidth(width + sideways);
    if (height + upright != node.height()) node.setAHeight(height + upright);
    return;
  }
  if (!node.isBox()) return;

  const bool vertical = node.type() == DWLOTypeVBox;
  node.setAWidth(0);
  node.setAHeight(0);
  int alongSize = vertical ? node.height() : node.width();
  // Across the box its size is the largest child's: compare the largest laid-out child with
  // the largest child that is left once collapsed children are taken out.
  int laidOutAcross = 0;
  int adjustedAcross = 0;
  for (auto* child = position.node->first_child; child; child = child->next_sibling) {
    DWLayoutObject& c = at(child);
    laidOutAcross = std::max(laidOutAcross, vertical ? c.width() : c.height());
    if (c.collapsed()) {
      alongSize -= vertical ? c.height() : c.width();
      if (child->next_sibling)
        alongSize -= getSpacingBetweenLayoutObjects(DWLayoutIterator(child),
                                                    DWLayoutIterator(child->next_sibling), vertical);
      continue;
    }
    if (child->first_child) calculateAdjustedBounds(DWLayoutIterator(child));
    if (vertical) {
      if (c.aHeight()) alongSize += c.aHeight() - c.height();
    } else {
      if (c.aWidth()) alongSize += c.aWidth() - c.width();
    }
    adjustedAcross = std::max(adjustedAcross, vertical ? currentWidth(c) : currentHeight(c));
  }
  const int acrossSize = (vertical ? node.width() : node.height()) - laidOutAcross + adjustedAcross;
  const int width = vertical ? acrossSize : alongSize;
  const int height = vertical ? alongSize : acrossSize;
  if (width != node.width()) node.setAWidth(width);
  if (height != node.height()) node.setAHeight(height);
}

void DWLayout::resizeLayoutObjects(DWLayoutIterator position, DynamicWindow* window) {
  DWLayoutObject& node = *position;
  if (node.collapsed() || !position.node->first_child) return;

  if (node.type() == DWLOTypeTabControl) {
    const Insets insets = tabInsets();
    for (auto* page = position.node->first_child; page; page = page->next_sibling) {
      DWLayoutObject& p = at(page);
      p.setRLeft(insets.left);
      p.setRTop(0);
      p.setRWidth(node.rWidth() - insets.left - insets.right);
      p.setRHeight(node.rHeight() - insets.top - insets.bottom);
      p.setRBoundsSet(true);
      resizeLayoutObjects(DWLayoutIterator(page), window);
      if (window) window->positionLayoutObject(DWLayoutIterator(page));
    }
    return;
  }
  if (!node.isBox()) return;

  const bool vertical = node.type() == DWLOTypeVBox;
  const Insets insets = boxInsets(node);
  auto stretchesAlong = [vertical](const DWLayoutObject& c) {
    return vertical ? c.expandableDown() : c.expandableRight();
  };
  // The size a child has now: its adjusted size when collapsed descendants shrank it.
  auto current = [vertical](const DWLayoutObject& c) {
    return vertical ? currentHeight(c) : currentWidth(c);
  };

  int extra = vertical ? node.rHeight() - currentHeight(node) : node.rWidth() - currentWidth(node);
  int count = 0;
  for (auto* child = position.node->first_child; child; child = child->next_sibling) {
    DWLayoutObject& c = at(child);
    if (c.collapsed() || !stretchesAlong(c)) continue;
    ++count;
    extra += current(c);
    c.setSkipExpand(false);
  }
  if (extra > 0 && count > 0) {
    int share = extra / count;
    bool restart = true;
    while (restart) {
      restart = false;
      for (auto* child = position.node->first_child; child; child = child->next_sibling) {
        DWLayoutObject& c = at(child);
        if (c.collapsed() || !stretchesAlong(c) || c.skipExpand() || current(c) < share) continue;
        c.setSkipExpand(true);
        --count;
        extra -= current(c);
        if (count >= 1 && extra > 0) {
          share = extra / count;
          restart = true;
        }
        break;
      }
    }
  }
  const int share = extra > 0 && count > 0 ? extra / count : 0;

  // Children of a box without a border share its frame, so they move as far as it did.
  int shift = 0;
  if (!node.isBorderedBox())
    shift = vertical ? node.rTop() - node.top() : node.rLeft() - node.left();
  for (auto* child = position.node->first_child; child; child = child->next_sibling) {
    DWLayoutObject& c = at(child);
    if (c.collapsed()) {
      if (!child->next_sibling) break;
      const DWLayoutObject& next = at(child->next_sibling);
      shift += vertical ? c.top() - next.top() : c.left() - next.left();
      continue;
    }
    const bool grows = stretchesAlong(c) && !c.skipExpand();
    const int alongSize = grows ? share : current(c);
    if (vertical) {
      c.setRHeight(alongSize);
      c.setRWidth(c.expandableRight() ? node.rWidth() - insets.left - insets.right
                                      : currentWidth(c));
      c.setRTop(c.top() + shift);
      c.setRLeft(insets.left + (node.isBorderedBox() ? 0 : node.rLeft()));
    } else {
      c.setRWidth(alongSize);
      c.setRHeight(c.expandableDown() ? node.rHeight() - insets.top - insets.bottom
                                      : currentHeight(c));
      c.setRLeft(c.left() + shift);
      c.setRTop(insets.top + (node.isBorderedBox() ? 0 : node.rTop()));
    }
    c.setRBoundsSet(true);
    if (child->first_child) resizeLayoutObjects(DWLayoutIterator(child), window);
    if (window) window->positionLayoutObject(DWLayoutIterator(child));
    shift += alongSize - (vertical ? c.height() : c.width());
  }
}

void DWLayout::collapseBox(int id, DynamicWindow* window) { collapseOrExpand(id, true, window); }

void DWLayout::expandBox(int id, DynamicWindow* window) { collapseOrExpand(id, false, window); }

void DWLayout::collapseOrExpand(int id, bool collapse, DynamicWindow* window) {
  if (layout_.empty()) return;
  const DWLayoutIterator root = layout_.begin();
  const int oldWidth = currentWidth(*root);
  const int oldHeight = currentHeight(*root);
  bool found = false;
  const DWLayoutIterator box = findLayoutObjectWithID(id, &found);
  if (!found || !box->isBox() || box->collapsed() == collapse) return;
  box->setCollapsed(collapse);

  calculateAdjustedBounds(root);
  root->setRLeft(root->left());
  root->setRTop(root->top());
  root->setRWidth(currentWidth(*root));
  root->setRHeight(currentHeight(*root));
  root->setRBoundsSet(true);
  if (window) window->resizePrepare();
  resizeLayoutObjects(root, window);

  const Insets margins = windowMargins();
  const int newWidth = currentWidth(*root);
  const int newHeight = currentHeight(*root);
  setWidth(newWidth + margins.left + margins.right);
  setHeight(newHeight + margins.top + margins.bottom);
  // The window changes size while its controls are not autoresized: they are already where
  // the re-placement put them.
  if (window && (newWidth != oldWidth || newHeight != oldHeight))
    window->setWindowSize(newWidth - oldWidth, newHeight - oldHeight, true);
  if (window) window->resizeComplete();
}
