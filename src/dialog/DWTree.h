// DWTree: the dialog toolkit's own n-ary tree container, `tree`, which holds a window's
// layout objects.
//
// Nodes are allocated one by one and hold a copy of their element. Two sentinel nodes, `head`
// and `feet`, frame the top-level nodes as their siblings: a pre-order walk of the whole tree
// runs from head's next sibling up to `feet`, and `feet` is the end position searches return.
//
// Usage:
//   tree<DWLayoutObject> t;
//   auto root = t.insert(t.end(), object);       // the single top-level node
//   auto child = t.append_child(root, other);
//   for (auto it = t.begin(); it != t.end(); ++it) use(*it);
//
// Breaking a precondition (appending under or erasing a sentinel, stepping an iterator that
// has no node) is a caller error: it stops the process with the condition's text, in every
// build, rather than corrupt the links.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace dwtree_internal {
[[noreturn]] inline void failedPrecondition(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: tree precondition failed: %s\n", file, line, condition);
  std::abort();
}
}  // namespace dwtree_internal

#define DWTREE_REQUIRE(condition, text) \
  ((condition) ? (void)0 : ::dwtree_internal::failedPrecondition(text, __FILE__, __LINE__))

template <class T>
class tree_node_ {
 public:
  tree_node_* parent = nullptr;
  tree_node_* first_child = nullptr;
  tree_node_* last_child = nullptr;
  tree_node_* prev_sibling = nullptr;
  tree_node_* next_sibling = nullptr;
  T data;

  tree_node_() = default;
  explicit tree_node_(const T& value) : data(value) {}
};

template <class T>
class tree {
 public:
  using value_type = T;
  using tree_node = tree_node_<T>;

  class sibling_iterator;

  class iterator_base {
   public:
    using value_type = T;
    using reference = T&;
    using pointer = T*;
    using difference_type = std::ptrdiff_t;

    iterator_base() = default;
    explicit iterator_base(tree_node* n) : node(n) {}

    T& operator*() const { return node->data; }
    T* operator->() const { return &node->data; }

    // The next pre-order step does not descend into the current node's children.
    void skip_children() { skip_children_ = true; }
    bool skipping_children() const { return skip_children_; }

    // Number of direct children; 0 without a node.
    unsigned number_of_children() const {
      unsigned count = 0;
      if (node)
        for (tree_node* c = node->first_child; c; c = c->next_sibling) ++count;
      return count;
    }
    sibling_iterator begin() const { return sibling_iterator(node ? node->first_child : nullptr, node); }
    sibling_iterator end() const { return sibling_iterator(nullptr, node); }

    tree_node* node = nullptr;

   protected:
    bool skip_children_ = false;
  };

  class pre_order_iterator : public iterator_base {
   public:
    using iterator_category = std::forward_iterator_tag;

    pre_order_iterator() = default;
    explicit pre_order_iterator(tree_node* n) : iterator_base(n) {}
    // From a sibling end position (no node) this is the first node after the parent's subtree.
    pre_order_iterator(const sibling_iterator& other) : iterator_base(other.node) {  // NOLINT
      if (this->node == nullptr && other.parent != nullptr) {
        this->node = other.parent->last_child ? other.parent->last_child : other.parent;
        this->skip_children_ = true;
        ++(*this);
      }
    }

    bool operator==(const pre_order_iterator& other) const { return this->node == other.node; }
    bool operator!=(const pre_order_iterator& other) const { return this->node != other.node; }

    pre_order_iterator& operator++() {
      DWTREE_REQUIRE(this->node != 0, "this->node!=0");
      if (!this->skip_children_ && this->node->first_child != nullptr) {
        this->node = this->node->first_child;
        return *this;
      }
      this->skip_children_ = false;
      while (this->node->next_sibling == nullptr) {
        this->node = this->node->parent;
        if (this->node == nullptr) return *this;
      }
      this->node = this->node->next_sibling;
      return *this;
    }
    pre_order_iterator operator++(int) {
      pre_order_iterator copy = *this;
      ++(*this);
      return copy;
    }
  };

  // Walks the children of one parent; its end position (no node) still knows the parent.
  class sibling_iterator : public iterator_base {
   public:
    using iterator_category = std::bidirectional_iterator_tag;

    sibling_iterator() = default;
    sibling_iterator(tree_node* n, tree_node* p) : iterator_base(n), parent(p) {}
    sibling_iterator(const pre_order_iterator& other)  // NOLINT
        : iterator_base(other.node), parent(other.node ? other.node->parent : nullptr) {}

    bool operator==(const sibling_iterator& other) const { return this->node == other.node; }
    bool operator!=(const sibling_iterator& other) const { return this->node != other.node; }

    sibling_iterator& operator++() {
      DWTREE_REQUIRE(this->node != 0, "this->node!=0");
      this->node = this->node->next_sibling;
      return *this;
    }
    sibling_iterator& operator--() {
      if (this->node)
        this->node = this->node->prev_sibling;
      else if (parent)
        this->node = parent->last_child;
      return *this;
    }

    tree_node* parent = nullptr;
  };

  using iterator = pre_order_iterator;

  tree() { head_initialise_(); }
  tree(const tree&) = delete;
  tree& operator=(const tree&) = delete;
  ~tree() {
    clear();
    delete head;
    delete feet;
  }

  pre_order_iterator begin() const { return pre_order_iterator(head->next_sibling); }
  pre_order_iterator end() const { return pre_order_iterator(feet); }

  // A copy of `element` in a new node right before `position` (its previous sibling, same
  // parent); a position without a node means `feet`, i.e. a new last top-level node.
  pre_order_iterator insert(iterator_base position, const T& element) {
    tree_node* before = position.node ? position.node : feet;
    tree_node* n = new tree_node(element);
    n->parent = before->parent;
    n->next_sibling = before;
    n->prev_sibling = before->prev_sibling;
    before->prev_sibling = n;
    if (n->prev_sibling)
      n->prev_sibling->next_sibling = n;
    if (n->prev_sibling == nullptr && n->parent) n->parent->first_child = n;
    return pre_order_iterator(n);
  }

  // A copy of `element` in a new node as the last child of `position`.
  pre_order_iterator append_child(iterator_base position, const T& element) {
    DWTREE_REQUIRE(position.node, "position.node");
    DWTREE_REQUIRE(position.node != head, "position.node!=head");
    DWTREE_REQUIRE(position.node != feet, "position.node!=feet");
    tree_node* n = new tree_node(element);
    n->parent = position.node;
    n->prev_sibling = position.node->last_child;
    if (position.node->last_child)
      position.node->last_child->next_sibling = n;
    else
      position.node->first_child = n;
    position.node->last_child = n;
    return pre_order_iterator(n);
  }

  // Removes the node with its subtree; answers the pre-order successor of that subtree.
  pre_order_iterator erase(iterator_base position) {
    tree_node* cur = position.node;
    DWTREE_REQUIRE(cur != head, "cur!=head");
    DWTREE_REQUIRE(cur != 0, "cur!=0");
    pre_order_iterator next(cur);
    next.skip_children();
    ++next;
    erase_children(position);
    if (cur->prev_sibling)
      cur->prev_sibling->next_sibling = cur->next_sibling;
    else if (cur->parent)
      cur->parent->first_child = cur->next_sibling;
    if (cur->next_sibling)
      cur->next_sibling->prev_sibling = cur->prev_sibling;
    else if (cur->parent)
      cur->parent->last_child = cur->prev_sibling;
    delete cur;
    return next;
  }

  // Removes every child of the node, depth first.
  void erase_children(const iterator_base& position) {
    if (position.node == nullptr) return;
    tree_node* child = position.node->first_child;
    while (child) {
      tree_node* next = child->next_sibling;
      erase_children(pre_order_iterator(child));
      delete child;
      child = next;
    }
    position.node->first_child = nullptr;
    position.node->last_child = nullptr;
  }

  void clear() {
    while (head->next_sibling != feet) erase(pre_order_iterator(head->next_sibling));
  }

  // Nodes of every level.
  std::size_t size() const {
    std::size_t count = 0;
    for (pre_order_iterator it = begin(); it != end(); ++it) ++count;
    return count;
  }
  bool empty() const { return head->next_sibling == feet; }

  tree_node* head = nullptr;
  tree_node* feet = nullptr;

 private:
  void head_initialise_() {
    head = new tree_node();
    feet = new tree_node();
    head->next_sibling = feet;
    feet->prev_sibling = head;
  }
};
