#pragma once
// A list of callbacks that are added and removed by id. Invoking is safe against
// listeners that add or remove listeners (themselves included) while it runs: a
// listener added during an invocation is first called by the next one, a removed one
// is not called again. Ids are never 0 and never reused by one list.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Listeners {
 public:
  using Callback = std::function<void(Args...)>;

  // 0 (and nothing added) for an empty callback.
  int Add(Callback callback) {
    if (!callback) return 0;
    entries_.push_back(std::make_unique<Entry>(Entry{nextId_, std::move(callback), true}));
    ++live_;
    return nextId_++;
  }
  // False when no live listener has that id.
  bool Remove(int id) {
    for (auto& e : entries_) {
      if (e->id == id && e->alive) {
        e->alive = false;
        --live_;
        dirty_ = true;
        if (depth_ == 0) Compact();
        return true;
      }
    }
    return false;
  }
  void Clear() {
    for (auto& e : entries_) e->alive = false;
    live_ = 0;
    dirty_ = true;
    if (depth_ == 0) Compact();
  }
  bool Empty() const { return live_ == 0; }
  size_t Count() const { return live_; }
  bool Contains(int id) const {
    for (const auto& e : entries_)
      if (e->id == id && e->alive) return true;
    return false;
  }

  void Invoke(Args... args) {
    ++depth_;
    // Entries live behind pointers, so a listener that adds one does not move the
    // callback that is running.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      Entry* e = entries_[i].get();
      if (e->alive) e->callback(args...);
    }
    if (--depth_ == 0 && dirty_) Compact();
  }

 private:
  struct Entry {
    int id;
    Callback callback;
    bool alive;
  };
  void Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
    dirty_ = false;
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  int nextId_ = 1;
  size_t live_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace engine
