// TList: a doubly linked list of shared objects that the program walks in insertion order.
// Removing values while a loop walks the list is safe, the value under the loop included: a
// removed link keeps its way forward, and walking skips links that were removed.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/runtime.h"

template <class T = Object>
class TList : public Object {
  struct Link {
    std::shared_ptr<T> value;
    std::shared_ptr<Link> next;
    Link* prev = nullptr;
    bool removed = false;
  };

 public:
  using ValuePtr = std::shared_ptr<T>;

  class Iterator {
   public:
    explicit Iterator(std::shared_ptr<Link> at) : at_(Skip(std::move(at))) {}
    const ValuePtr& operator*() const { return at_->value; }
    Iterator& operator++() {
      at_ = Skip(at_->next);
      return *this;
    }
    bool operator==(const Iterator& o) const { return at_ == o.at_; }
    bool operator!=(const Iterator& o) const { return at_ != o.at_; }

   private:
    static std::shared_ptr<Link> Skip(std::shared_ptr<Link> l) {
      while (l && l->removed) l = l->next;
      return l;
    }
    std::shared_ptr<Link> at_;  // keeps a removed link alive while the loop stands on it
  };

  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override { Clear(); }

  Iterator begin() const { return Iterator(head_); }
  Iterator end() const { return Iterator(nullptr); }

  void AddLast(ValuePtr value) {
    auto link = std::make_shared<Link>();
    link->value = std::move(value);
    link->prev = tail_;
    if (tail_) tail_->next = link; else head_ = link;
    tail_ = link.get();
    ++count_;
  }

  void AddFirst(ValuePtr value) {
    auto link = std::make_shared<Link>();
    link->value = std::move(value);
    link->next = head_;
    if (head_) head_->prev = link.get(); else tail_ = link.get();
    head_ = std::move(link);
    ++count_;
  }

  // Removes the first link holding value; false when the list does not hold it.
  bool Remove(const ValuePtr& value) {
    for (Link* l = head_.get(); l; l = l->next.get()) {
      if (l->value == value) {
        Unlink(l);
        return true;
      }
    }
    return false;
  }

  bool Contains(const ValuePtr& value) const {
    for (const auto& v : *this) if (v == value) return true;
    return false;
  }

  ValuePtr First() const { return head_ ? head_->value : nullptr; }
  ValuePtr Last() const { return tail_ ? tail_->value : nullptr; }
  ValuePtr RemoveFirst() {
    if (!head_) return nullptr;
    ValuePtr v = head_->value;
    Unlink(head_.get());
    return v;
  }
  ValuePtr RemoveLast() {
    if (!tail_) return nullptr;
    ValuePtr v = tail_->value;
    Unlink(tail_);
    return v;
  }

  // The value at a 0-based index; no object when the index is outside the list.
  ValuePtr ValueAtIndex(size_t index) const {
    for (const auto& v : *this) if (index-- == 0) return v;
    return nullptr;
  }

  size_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  void Clear() {
    while (head_) Unlink(head_.get());
  }

 private:
  void Unlink(Link* l) {
    std::shared_ptr<Link> self = l->prev ? l->prev->next : head_;  // holds l while unlinking
    l->removed = true;
    l->value.reset();
    if (l->next) l->next->prev = l->prev; else tail_ = l->prev;
    if (l->prev) l->prev->next = l->next; else head_ = l->next;
    l->prev = nullptr;  // l->next stays, so a loop standing on l can go on
    --count_;
  }

  std::shared_ptr<Link> head_;
  Link* tail_ = nullptr;
  size_t count_ = 0;
};
