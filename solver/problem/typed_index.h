#pragma once

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

// Numberings that the compiler tells apart. The instance, the core that the
// reduction leaves of it, and each node's subproblem number their rows and
// columns each their own way; an index of one numbering used where another
// is wanted (a subproblem column as a core column, say) does not compile.
// An Index is an int at run time, and an IndexedVector a std::vector.
//
// The lists of the matrices (problem/sparse_matrix.h) and the arrays of the
// Lagrangian layer hold plain ints, each in the numbering its owner states;
// an index is made from one where it is read (CoreCol(*row)), and handed on
// by value() where a plain int is wanted.

namespace covsolve::internal {

template <typename Tag>
class Index {
 public:
  constexpr Index() = default;  // none: -1
  constexpr explicit Index(int value) : value_(value) {}
  constexpr int value() const { return value_; }
  // Not -1.
  constexpr bool valid() const { return value_ >= 0; }

  Index& operator++() {
    ++value_;
    return *this;
  }
  friend constexpr bool operator==(Index a, Index b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(Index a, Index b) { return a.value_ != b.value_; }
  friend constexpr bool operator<(Index a, Index b) { return a.value_ < b.value_; }
  friend constexpr bool operator>(Index a, Index b) { return a.value_ > b.value_; }
  friend constexpr bool operator<=(Index a, Index b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>=(Index a, Index b) { return a.value_ >= b.value_; }
  friend std::ostream& operator<<(std::ostream& out, Index index) { return out << index.value_; }

 private:
  int value_ = -1;
};

using InstanceCol = Index<struct InstanceColTag>;
using InstanceRow = Index<struct InstanceRowTag>;
using CoreCol = Index<struct CoreColTag>;
using CoreRow = Index<struct CoreRowTag>;
using SubCol = Index<struct SubColTag>;
using SubRow = Index<struct SubRowTag>;

// The indices 0 .. count - 1 of a numbering, for a range-for.
template <typename Key>
class IndexRange {
 public:
  class Iterator {
   public:
    explicit Iterator(int at) : at_(at) {}
    Key operator*() const { return Key(at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    int at_;
  };
  explicit IndexRange(int count) : count_(count) {}
  Iterator begin() const { return Iterator(0); }
  Iterator end() const { return Iterator(count_); }

 private:
  int count_;
};

// A vector indexed by one numbering alone.
template <typename Key, typename T>
class IndexedVector {
 public:
  IndexedVector() = default;
  explicit IndexedVector(std::size_t size, const T& value = T()) : items_(size, value) {}
  explicit IndexedVector(std::vector<T> items) : items_(std::move(items)) {}

  T& operator[](Key key) { return items_[static_cast<std::size_t>(key.value())]; }
  const T& operator[](Key key) const { return items_[static_cast<std::size_t>(key.value())]; }

  std::size_t size() const { return items_.size(); }
  int count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  IndexRange<Key> keys() const { return IndexRange<Key>(count()); }
  void assign(std::size_t size, const T& value) { items_.assign(size, value); }
  void resize(std::size_t size) { items_.resize(size); }
  void clear() { items_.clear(); }
  void push_back(const T& value) { items_.push_back(value); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  typename std::vector<T>::iterator begin() { return items_.begin(); }
  typename std::vector<T>::iterator end() { return items_.end(); }
  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }
  // The plain vector, for code that works in a numbering of its own (the
  // Lagrangian layer's arrays).
  const std::vector<T>& plain() const { return items_; }
  std::vector<T>& plain() { return items_; }

  friend bool operator==(const IndexedVector& a, const IndexedVector& b) {
    return a.items_ == b.items_;
  }
  friend bool operator!=(const IndexedVector& a, const IndexedVector& b) { return !(a == b); }

 private:
  std::vector<T> items_;
};

// The plain ints of `keys`, for code that works in a numbering of its own;
// and the other way.
template <typename Key>
std::vector<int> PlainIndices(const std::vector<Key>& keys) {
  std::vector<int> values;
  values.reserve(keys.size());
  for (Key key : keys) values.push_back(key.value());
  return values;
}
template <typename Key>
std::vector<Key> TypedIndices(const std::vector<int>& values) {
  std::vector<Key> keys;
  keys.reserve(values.size());
  for (int value : values) keys.push_back(Key(value));
  return keys;
}

}  // namespace covsolve::internal
