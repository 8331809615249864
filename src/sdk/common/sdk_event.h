// A notification of a stand-in service: handlers subscribe with Add and are called in subscription
// order. A handler may unsubscribe (itself or others) while the event is being raised.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace zarn::sdk {

template <class... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(Args...)>;

  int Add(Handler h) {
    _handlers.push_back({++_nextId, std::move(h)});
    return _nextId;
  }
  void Remove(int id) {
    for (auto& e : _handlers)
      if (e.first == id) e.second = nullptr;
  }
  void Clear() { _handlers.clear(); }
  size_t Count() const {
    size_t n = 0;
    for (auto& e : _handlers) n += e.second ? 1 : 0;
    return n;
  }
  void Invoke(Args... args) {
    // Index loop: handlers added while raising join the next raise, not this one.
    const size_t n = _handlers.size();
    for (size_t i = 0; i < n && i < _handlers.size(); ++i)
      if (auto h = _handlers[i].second) h(args...);
    std::erase_if(_handlers, [](const auto& e) { return !e.second; });
  }

 private:
  std::vector<std::pair<int, Handler>> _handlers;
  int _nextId = 0;
};

}  // namespace zarn::sdk
