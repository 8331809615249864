#include "sdk/common/main_thread.h"

#include <mutex>
#include <vector>

#include "engine/core/engine.h"

namespace zarn::sdk {
namespace {

struct Item {
  MainThread::Task task;
  double due = 0;
  uint64_t postedFrame = 0;  // 0: from a worker, runs at the next frame
};

class Dispatcher : public EngineSystem {
 public:
  void Attach() {
    Engine* e = Engine::Current();
    if (!e || e == _engine) return;
    std::lock_guard lock(_mutex);
    _items.clear();  // answers meant for a previous engine
    _engine = e;
    e->AddSystem(this, -100);
  }

  void Add(Item item) {
    std::lock_guard lock(_mutex);
    _items.push_back(std::move(item));
  }

  void OnFrameBegin() override {
    const TimeState& t = _engine->TimeData();
    {
      std::lock_guard lock(_mutex);
      if (_items.empty()) return;
      // Take the due items out first: a task may post more, which must wait for a later frame.
      for (size_t i = 0; i < _items.size();) {
        if (_items[i].postedFrame < t.frameCount && _items[i].due <= t.unscaledTime + 1e-9) {
          _ready.push_back(std::move(_items[i]));
          _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
    }
    for (auto& item : _ready) item.task();
    _ready.clear();
  }

  void OnShutdown() override {
    std::lock_guard lock(_mutex);
    _items.clear();
    _engine = nullptr;
  }

  size_t Count() {
    std::lock_guard lock(_mutex);
    return _items.size();
  }
  void ClearAll() {
    std::lock_guard lock(_mutex);
    _items.clear();
  }
  Engine* GetEngine() const { return _engine; }

 private:
  std::mutex _mutex;
  std::vector<Item> _items;
  std::vector<Item> _ready;
  Engine* _engine = nullptr;
};

Dispatcher& D() {
  static Dispatcher d;
  return d;
}

}  // namespace

void MainThread::Post(Task task, double delaySeconds) {
  D().Attach();
  Engine* e = D().GetEngine();
  if (!e) return;  // no engine: nobody would ever run it
  const TimeState& t = e->TimeData();
  D().Add(Item{std::move(task), t.unscaledTime + (delaySeconds > 0 ? delaySeconds : 0), t.frameCount});
}

void MainThread::PostFromWorker(Task task) { D().Add(Item{std::move(task), 0, 0}); }

size_t MainThread::PendingCount() { return D().Count(); }

void MainThread::Clear() { D().ClearAll(); }

}  // namespace zarn::sdk
