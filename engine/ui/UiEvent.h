#pragma once
// A widget's event: listeners called in the order added.
#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  void AddListener(Listener listener) {
    if (listener) listeners_.push_back(std::move(listener));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  // Listeners added or removed while it runs take effect from the next call.
  void Invoke(Args... args) const {
    std::vector<Listener> now = listeners_;
    for (const auto& listener : now) listener(args...);
  }
  size_t ListenerCount() const { return listeners_.size(); }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace engine
