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

}  // namespace

class MainThread::Queue : public EngineSystem {
 public:
  explicit Queue(Engine& engine) : _engine(engine) { engine.AddSystem(this, -100); }

  void Add(Item item) {
    std::lock_guard lock(_mutex);
    _items.push_back(std::move(item));
  }

  void OnFrameBegin() override {
    const TimeState& t = _engine.TimeData();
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
  }

  size_t Count() {
    std::lock_guard lock(_mutex);
    return _items.size();
  }
  const TimeState& Time() const { return _engine.TimeData(); }

 private:
  Engine& _engine;
  std::mutex _mutex;
  std::vector<Item> _items;
  std::vector<Item> _ready;
};

void MainThread::Post(Task task, double delaySeconds) {
  Queue* queue = Current();
  if (!queue) return;  // no engine: nobody would ever run it
  const TimeState& t = queue->Time();
  queue->Add(Item{std::move(task), t.unscaledTime + (delaySeconds > 0 ? delaySeconds : 0), t.frameCount});
}

MainThread::Queue* MainThread::Current() {
  Engine* e = Engine::Current();
  return e ? &e->State<Queue>() : nullptr;
}

void MainThread::PostFromWorker(Queue* queue, Task task) {
  if (queue) queue->Add(Item{std::move(task), 0, 0});
}

size_t MainThread::PendingCount() {
  Queue* queue = Current();
  return queue ? queue->Count() : 0;
}

}  // namespace zarn::sdk
