// Engines side by side: what one sets through a static facade, another never reads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/pool/object_pool.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace zarn {
namespace {

// Reads a facade in the middle of its engine's frame.
class Probe : public Component {
  ZARN_COMPONENT(Probe)
 public:
  // Must be set before the first Tick, since Update calls it unconditionally and an empty
  // std::function throws.
  std::function<std::string()> read;
  std::string seen;
  // Runs inside Tick, so the facades answer for the engine being ticked even when another is
  // current outside it; the text is kept for checking after Tick returns.
  void Update() override { seen = read(); }
};

// Does nothing; the audio case only compares the device pointer with null.
class SilentDevice : public AudioDevice {
 public:
  bool Load(AudioClip&) override { return true; }
  void Unload(int) override {}
  VoiceId Play(const AudioClip&, float, bool) override { return 1; }
  void Stop(VoiceId) override {}
  void SetVolume(VoiceId, float) override {}
  bool IsPlaying(VoiceId) const override { return false; }
  void SetPaused(bool) override {}
  const char* DriverName() const override { return "silent"; }
};

// One facade area: `set` changes its state and `read` turns that state into text, so one test body
// can compare areas of unlike types.
struct Case {
  const char* area;
  // Sets the facade's state in `engine` (current); what it makes lives in `keep` as long as the engine.
  std::function<void(Engine& engine, std::vector<std::shared_ptr<void>>& keep)> set;
  // Takes no engine: it answers for whichever engine is current when it is called.
  std::function<std::string()> read;
};

std::string Str(bool b) { return b ? "yes" : "no"; }

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"screen size and density",
       [](Engine&, auto&) {
         Screen::SetSize(1080, 2340);
         Screen::SetDpi(440);
       },
       [] {
         return std::to_string(Screen::Width()) + "x" + std::to_string(Screen::Height()) + "@" +
                std::to_string(static_cast<int>(Screen::Dpi()));
       }},
      {"safe area",
       [](Engine&, auto&) {
         Screen::SetSafeArea({0, 80, 540, 800});
       },
       [] { return std::to_string(static_cast<int>(Screen::SafeArea().height)); }},
      {"input",
       [](Engine& e, auto& keep) {
         // The system is built on the engine, so it goes into keep, which the test clears before
         // the engine is destroyed.
         auto input = std::make_shared<InputSystem>(e);
         input->Key(KeyCode::Space, true);
         input->FingerDown(0, {10, 20});
         input->Apply(0);
         keep.push_back(input);
       },
       [] { return Str(Input::GetKey(KeyCode::Space)) + std::to_string(Input::TouchCount()); }},
      {"audio device",
       [](Engine&, auto& keep) {
         auto device = std::make_shared<SilentDevice>();
         Audio::SetDevice(device.get());
         keep.push_back(device);
       },
       [] { return Str(Audio::Device() != nullptr); }},
      {"ambient light",
       [](Engine&, auto&) {
         Light::SetAmbient({1, 0, 0, 1});
       },
       [] { return std::to_string(Light::Ambient().r); }},
      {"cameras, lights and the render system",
       [](Engine& e, auto& keep) {
         e.CreateNode("Camera")->AddComponent<Camera>();
         e.CreateNode("Sun")->AddComponent<Light>();
         keep.push_back(std::make_shared<RenderSystem>(e));
       },
       [] {
         // One camera, one light and a render system read as "11yes"; state shared between engines
         // would show up as higher counts.
         return std::to_string(Camera::All().size()) + std::to_string(Light::All().size()) +
                Str(RenderSystem::Current() != nullptr);
       }},
      {"canvases and event systems",
       [](Engine& e, auto&) {
         Node* n = e.CreateNode("Canvas");
         n->AddComponent<RectTransform>();
         n->AddComponent<Canvas>();
         n->AddComponent<EventSystem>();
       },
       [] { return std::to_string(Canvas::All().size()) + Str(EventSystem::Current() != nullptr); }},
      {"physics world",
       [](Engine& e, auto&) {
         Physics::SetGravity({0, -1, 0});
         Node* n = e.CreateNode("Body");
         n->AddComponent<BoxCollider>();
         n->AddComponent<Rigidbody>();
       },
       [] { return std::to_string(Physics::Gravity().y) + "/" + std::to_string(Physics::LiveBodyCount()); }},
      {"tweens and the pool",
       [](Engine& e, auto&) {
         Node* n = e.CreateNode("Pool");
         n->AddComponent<ObjectPool>();
         // Five seconds is far longer than the few 1/60 s frames the test runs, so the tween
         // cannot finish before the last read.
         Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 5.0f);
       },
       [] { return Str(TweenManager::Find() != nullptr) + Str(ObjectPool::Instance() != nullptr); }},
  };
  return cases;
}

// Each case runs the same steps: read the untouched state, set it in engine a, then make engine b
// and check that reads outside Tick follow b while the probe inside a's Tick still sees a's state.
// Destroying b must make a current again.
TEST(EngineState, TwoEnginesNeverSeeEachOthersState) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.area);
    std::vector<std::shared_ptr<void>> keepA, keepB;
    auto a = std::make_unique<Engine>();
    // Engine a is current from its construction on, so this is the untouched value that b must
    // show later.
    const std::string fresh = c.read();
    c.set(*a, keepA);
    const std::string setInA = c.read();
    ASSERT_NE(setInA, fresh) << "the case must change what it reads";
    auto* probe = a->CreateNode("Probe")->AddComponent<Probe>();
    probe->read = c.read;
    {
      Engine b;  // current from here on
      EXPECT_EQ(c.read(), fresh) << "a new engine starts fresh";
      a->Tick(1.0 / 60);
      EXPECT_EQ(probe->seen, setInA) << "an engine reads its own state while it ticks";
      EXPECT_EQ(c.read(), fresh) << "and leaves the other current afterwards";
      c.set(b, keepB);
      b.Tick(1.0 / 60);
      a->Tick(1.0 / 60);
      EXPECT_EQ(probe->seen, setInA) << "what the other engine set stays in the other engine";
      // keepB is declared outside this block and would outlive b, so its objects, some of them
      // built on b, are released while b still exists.
      keepB.clear();
    }
    // Engine b is gone here, and a must be current again with its state unchanged.
    EXPECT_EQ(c.read(), setInA);
    // Same order for a: first the objects built on it, then the engine.
    keepA.clear();
    a.reset();
  }
}

}  // namespace
}  // namespace zarn
