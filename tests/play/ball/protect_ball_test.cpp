// The protected object in the real game scene: which variant the stored gameplay type builds, skin
// activations swapping it, the fever look and its warning blink, the sounds, and what each variant
// does on a hit and on a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/log/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/pool/object_pool.h"
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "game/levels/level_meta.h"
#include "play/ball/ball_gameplay_type.h"
#include "play/ball/cocuk_adam_gameplay_type.h"
#include "play/ball/log_gameplay_type.h"
#include "play/feedback/audio_manager.h"
#include "play/hole/black_hole.h"
#include "support/game_scene.h"
#include "ui/skins/skin_manager.h"

namespace zarn {
namespace {

// Boots the real scene with a chosen stored type and records each requested sound. Tests drive the
// protected object through Ball() and look inside the variant it built through Variant<T>().
class ProtectBallScene : public test::GameScene {
 protected:
  std::vector<SFX> sounds;

  // The handler writes into this fixture's list. Tests clear the list right before the calls they
  // measure, so sounds requested earlier don't count.
  void BeforeScene() override {
    AudioManager::OnEffectRequested() = [this](SFX e) { sounds.push_back(e); };
  }

  /// Boots with a stored gameplay type (none: the key is left absent) and a track with nothing on it.
  void BootAs(int gameplayType) {
    // A negative type writes nothing, which keeps "no key stored" apart from a stored 0. A test
    // that wants a negative value in the store has to write it itself.
    if (gameplayType >= 0) Prefs::SetInt(ProtectBall::GameplayTypeKey, gameplayType);
    Boot(0);
    TheLevel().ResetLevelToReplay(LevelMeta{0, {}});
    Frames(1);
  }
  ProtectBall& Ball() { return *TheLevel().ProtectBallRef; }
  template <class T>
  T* Variant() {
    // Null when another variant is built, so this serves both as the accessor and as the check of
    // which variant exists.
    return dynamic_cast<T*>(Ball().Gameplay());
  }
  /// The variant children that are still shown.
  int ShownVariants() {
    // A replaced variant can stay a child until the frame ends, but it is already inactive.
    // Counting active children only gives 1 immediately after a swap.
    int n = 0;
    Node& ball = Ball().GetNode();
    for (size_t i = 0; i < ball.ChildCount(); ++i)
      if (ball.Child(i)->ActiveSelf() && FindGameplayType(*ball.Child(i))) ++n;
    return n;
  }
  std::shared_ptr<SkinData> Skin(const std::string& name) {
    return SkinManager::instance()->GetSkinByName(name);
  }
  Node* Bit(Vec3 at) {
    // The bit is kinematic, so it stays where it is put until the ball arrives, and collision
    // detection is switched on so that the contact is reported.
    Node* piece = engine->CreateNode("AnimatedPiece");
    Node* bit = ObjectPool::Instance()->Spawn("Cube07", at, Quat::Identity(), piece);
    bit->SetLayer(9);
    auto* body = bit->GetComponent<Rigidbody>();
    body->SetKinematic(true);
    body->SetDetectCollisions(true);
    return bit;
  }
  /// A bit right in front of the running ball, so the run ends on contact.
  void DieOnABit() {
    // The hole is moved 0.4 to the side first, so that the bit 0.2 ahead is left for the ball to
    // hit. The function returns void because the ASSERT macros need that; they leave only this
    // helper, not the calling test.
    Tap();
    ASSERT_EQ(Game().GameState(), State::Playing);
    Node& hole = TheLevel().BlackHoleRef->GetNode();
    hole.SetPosition(hole.Position() + Vec3{0.4f, 0, 0});
    const Vec3 at = Ball().GetNode().Position();
    Bit({at.x, 0.035f, at.z + 0.2f});
    ASSERT_TRUE(RunUntil([&] { return Game().GameState() == State::Dead; }, 3));
  }
};

TEST_F(ProtectBallScene, AnEmptyStoreShowsTheBallWithTheDefaultBallSkin) {
  // With the key absent, the type read back as 0 below has to come from the start-up itself, which
  // activates the default ball skin and stores its type.
  BootAs(-1);
  ASSERT_NE(Variant<BallGameplayType>(), nullptr);
  EXPECT_EQ(Ball().InitGameplayType(), 0);
  EXPECT_TRUE(Prefs::HasKey(ProtectBall::GameplayTypeKey)) << "the start-up activation stores the type";
  EXPECT_EQ(ProtectBall::GameplayType(), 0);
  EXPECT_EQ(SkinManager::CurrentlySavedBallSkin(), SkinManager::instance()->defaultBallSkin->skinName);
  EXPECT_EQ(SkinManager::currentBallSkinData(), SkinManager::instance()->defaultBallSkin);
  EXPECT_EQ(ShownVariants(), 1);
}

TEST_F(ProtectBallScene, SkinActivationsSwapTheVariantAtOnceAndTheNextStartKeepsIt) {
  BootAs(-1);
  auto player = std::dynamic_pointer_cast<PlayerSkinData>(Skin(SkinManager::DefaultSkinName));
  ASSERT_NE(player, nullptr) << "the catalogue holds a character skin named default";
  // A Ref instead of a raw pointer, because the node is destroyed within the next frame and the
  // test still asks about it afterwards.
  Ref<Node> ball(Ball().Gameplay()->GetVariantObject());

  SkinManager::ActivateSkin(player);
  auto* character = Variant<CocukAdamGameplayType>();
  ASSERT_NE(character, nullptr);
  EXPECT_FALSE(ball->ActiveSelf()) << "the ball is gone in the same frame";
  EXPECT_EQ(ShownVariants(), 1);
  EXPECT_EQ(ProtectBall::GameplayType(), 1);
  EXPECT_EQ(SkinManager::CurrentlySavedPlayerSkin(), player->skinName);
  const Color c = player->color.ToColor();
  EXPECT_EQ(character->DefaultMaterial->GetColor(), c);
  // The fever look keeps the skin's red, green and blue and lowers only the alpha, to 46/255 or
  // about 0.18.
  EXPECT_EQ(character->FeverStoppingMeshRenderer->GetColor(), (Color{c.r, c.g, c.b, 46 / 255.0f}));
  Frames(1);
  EXPECT_FALSE(ball) << "the old variant is destroyed by the end of the frame";

  Boot(0);  // a new start with the same store
  ASSERT_NE(Variant<CocukAdamGameplayType>(), nullptr);
  EXPECT_EQ(Ball().InitGameplayType(), 1);

  SkinManager::ActivateSkin(SkinManager::instance()->defaultBallSkin);
  EXPECT_NE(Variant<BallGameplayType>(), nullptr);
  EXPECT_EQ(ShownVariants(), 1);
  EXPECT_EQ(ProtectBall::GameplayType(), 0);

  // A hole skin is not the protected object's business.
  auto hole = std::make_shared<HoleSkinData>();
  // Comparing the pointer shows that the variant was not even rebuilt, which a check of its type
  // would miss.
  IGameplayType* before = Ball().Gameplay();
  Ball().ChangeSkin(*hole);
  EXPECT_EQ(Ball().Gameplay(), before);
  EXPECT_EQ(ProtectBall::GameplayType(), 0);
}

TEST_F(ProtectBallScene, TheSavedCharacterSkinColoursItsTemplatesMaterials) {
  BootAs(-1);
  auto player = std::dynamic_pointer_cast<PlayerSkinData>(Skin(SkinManager::DefaultSkinName));
  ASSERT_NE(player, nullptr);
  auto shirt = Resources::Load<Material>("Materials/Game/CocukAdamShirt");
  auto fever = Resources::Load<Material>("Materials/Game/CocukAdamShirtFever");
  // Both materials are blacked out first, so the colours checked below can only come from the call
  // in between.
  shirt->SetColor(Color::Black());
  fever->SetColor(Color::Black());
  // This getter is called for its side effect too: fetching the saved character skin recolours the
  // shared materials, although the ball is the variant on screen.
  ASSERT_EQ(SkinManager::GetSavedPlayerSkin(), player);
  const Color c = player->color.ToColor();
  EXPECT_EQ(shirt->GetColor(), c);
  EXPECT_EQ(fever->GetColor(), (Color{c.r, c.g, c.b, 46 / 255.0f}));
}

TEST_F(ProtectBallScene, EachStoredTypeBuildsItsVariantAndTheSoundsFollowTheStoreAtCallTime) {
  struct Case {
    int stored;
    bool ball, character, log;
    SFX win, lose;
  };
  // Only type 0 has the ball's sounds; the character and the log share one pair.
  for (const Case& c : {Case{0, true, false, false, SFX::BallWin, SFX::BallLose},
                        Case{1, false, true, false, SFX::CocukWin, SFX::CocukLose},
                        Case{2, false, false, true, SFX::CocukWin, SFX::CocukLose}}) {
    SCOPED_TRACE(c.stored);
    BootAs(c.stored);
    EXPECT_EQ(Variant<BallGameplayType>() != nullptr, c.ball);
    EXPECT_EQ(Variant<CocukAdamGameplayType>() != nullptr, c.character);
    EXPECT_EQ(Variant<LogGameplayType>() != nullptr, c.log);
    EXPECT_EQ(ProtectBall::GameplayType(), c.stored) << "nothing rewrites the stored type";
    sounds.clear();
    Ball().PlayWinSound();
    Ball().PlayLoseSound();
    EXPECT_EQ(sounds, (std::vector<SFX>{c.win, c.lose}));
  }
  // The store is read when the sound is asked for, not at start.
  ProtectBall::SetGameplayType(0);
  sounds.clear();
  // The object built is still the log from the last case, which asked for CocukLose a moment ago.
  // With 0 in the store the same object now asks for BallLose, so the choice follows the store and
  // not the variant.
  Ball().PlayLoseSound();
  EXPECT_EQ(sounds, std::vector<SFX>{SFX::BallLose});
}

// One value above and one below the known types. Ending each case with a deadly hit shows that the
// fallback is a ball that plays normally, not just one that is displayed.
TEST_F(ProtectBallScene, AnUnknownStoredTypeFallsBackToTheBallWithOneWarningAndTheBallCanDie) {
  for (int stored : {7, -3}) {
    SCOPED_TRACE(stored);
    std::vector<std::string> warnings;
    // Only warnings that mention ProtectBall are collected, so unrelated ones from the boot don't
    // upset the count of one.
    int listener = Log::AddListener([&](LogLevel level, std::string_view m) {
      if (level == LogLevel::Warning && m.find("ProtectBall") != std::string_view::npos)
        warnings.emplace_back(m);
    });
    // Written directly, because BootAs would take -3 to mean that no key is stored.
    Prefs::SetInt(ProtectBall::GameplayTypeKey, stored);
    Boot(0);
    TheLevel().ResetLevelToReplay(LevelMeta{0, {}});
    Frames(1);
    // The listener holds a reference to `warnings`, which ends with this loop pass, so it must be
    // removed before then.
    Log::RemoveListener(listener);
    EXPECT_NE(Variant<BallGameplayType>(), nullptr);
    EXPECT_EQ(Ball().InitGameplayType(), ProtectBall::BallType);
    EXPECT_EQ(ShownVariants(), 1);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(ProtectBall::GameplayType(), ProtectBall::BallType) << "the ball skin's activation stores it";
    DieOnABit();
  }
}

TEST_F(ProtectBallScene, TheFeverWarningBlinksFourTimesEndsOnTheFeverLookAndTheStopRestoresIt) {
  BootAs(0);
  auto* ball = Variant<BallGameplayType>();
  ASSERT_NE(ball, nullptr);
  MeshRenderer& r = *ball->MeshRenderer;
  auto fever = ball->FeverStoppingMeshRenderer;
  auto normal = ball->DefaultMaterial;

  sounds.clear();
  Ball().OnFeverStarted();
  EXPECT_EQ(r.GetSharedMaterial(), fever);
  // Four blinks of two looks make eight looks, so 0.8 s gives 0.1 s each: normal from 0 to 0.1,
  // fever from 0.1 to 0.2, and so on until the last fever look from 0.7 to 0.8.
  Ball().StartFeverWillStopWarnings(0.8f);  // 0.1 s per look
  int toNormal = 0, toFever = 0;
  auto last = r.GetSharedMaterial();
  // The first normal look may already be set when the start call returns. The loop below sees only
  // changes after `last`, so that look is counted here.
  toNormal += last == normal;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Sampled once per frame: a switch is a material that differs from the previous frame's.
        // This works because a look lasts 0.1 s, longer than a frame. The predicate ends the wait
        // once the warning has stopped running.
        auto now = r.GetSharedMaterial();
        if (now != last) (now == normal ? toNormal : toFever) += 1;
        last = now;
        return !Ball().FeverWarningRunning();
      },
      2));
  EXPECT_EQ(toNormal, 4);
  EXPECT_EQ(toFever, 4);
  EXPECT_EQ(r.GetSharedMaterial(), fever) << "the blink ends on the fever look";
  Ball().OnFeverStopped();
  EXPECT_EQ(r.GetSharedMaterial(), normal);
  // The warning itself adds no sound between the two.
  EXPECT_EQ(sounds, (std::vector<SFX>{SFX::EnterFever, SFX::ExitFever}));
}

TEST_F(ProtectBallScene, AFeverStoppedDuringItsWarningStopsTheBlinkAtOnce) {
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    BootAs(type);
    Ball().OnFeverStarted();
    Ball().StartFeverWillStopWarnings(0.8f);
    // The looks last 0.1 s, so 0.25 s falls between 0.2 and 0.3. A blink left running would switch
    // to the fever look at 0.3.
    Seconds(0.25);  // inside the second normal look
    ASSERT_TRUE(Ball().FeverWarningRunning());
    Ball().OnFeverStopped();
    EXPECT_FALSE(Ball().FeverWarningRunning());
    auto look = [&] {  // the materials of each variant's look-bearing renderer
      if (auto* b = Variant<BallGameplayType>()) return b->MeshRenderer->SharedMaterials();
      if (auto* ch = Variant<CocukAdamGameplayType>()) return ch->MeshRenderer->SharedMaterials();
      return Variant<LogGameplayType>()->MeshRenderer->SharedMaterials();
    };
    const auto normal = look();
    // Runs to 1.05 s after the warning began, beyond the 0.8 s it was given, so any switch still
    // pending would have shown.
    Seconds(0.8);
    EXPECT_EQ(look(), normal) << "no blink after the stop";
    // `normal` was sampled after the stop, so the comparison above proves only that nothing
    // changed since. That the materials are opaque shows it is the normal look and not a frozen
    // fever look.
    for (const auto& m : normal) EXPECT_FALSE(m->IsTransparent()) << m->Name() << ": the normal look";
  }
}

TEST_F(ProtectBallScene, TheLogSwitchesBothMaterialSlots) {
  BootAs(2);
  auto* log = Variant<LogGameplayType>();
  ASSERT_NE(log, nullptr);
  log->SetFeverStoppingSharedMaterial();
  // The order counts: slot 0 is the log's own material and slot 1 the spikes'. The vectors compare
  // shared pointers, so an equal-looking copy of a material would fail.
  EXPECT_EQ(log->MeshRenderer->SharedMaterials(),
            (std::vector<std::shared_ptr<Material>>{log->FeverStoppingMeshRenderer,
                                                    log->SpikeFeverStoppingMeshRenderer}));
  log->SetDefaultMaterial();
  EXPECT_EQ(log->MeshRenderer->SharedMaterials(),
            (std::vector<std::shared_ptr<Material>>{log->DefaultMaterial, log->SpikeDefaultMaterial}));
}

TEST_F(ProtectBallScene, TheBallsTrailAndSparklesPlayAfterAContinueAndAreClearedByAFullReset) {
  struct Case {
    const char* name;
    void (ProtectBall::*reset)();
    bool playing;
  };
  // Both resets start from the same stopped ball. A continue has to set the effects going again,
  // while a full reset has to leave them stopped and empty.
  for (const Case& c : {Case{"continue", &ProtectBall::ResetOnRewardedWatched, true},
                        Case{"full reset", &ProtectBall::ResetBall, false}}) {
    SCOPED_TRACE(c.name);
    BootAs(0);
    auto* ball = Variant<BallGameplayType>();
    ASSERT_NE(ball, nullptr);
    Ball().PlayBallAnim();
    Seconds(0.5);
    // Particles must exist beforehand, otherwise the count of 0 after the full reset would prove
    // nothing about clearing.
    ASSERT_GT(ball->ParticleTrail->ParticleCount(), 0);
    Ball().StopBallAnim();
    Ball().Brake();
    (Ball().*c.reset)();
    for (ParticleSystem* p : {ball->ParticleTrail.Get(), ball->FirefliesParticle.Get()}) {
      EXPECT_EQ(p->IsPlaying(), c.playing) << p->GetNode().Name();
      if (!c.playing) {
        EXPECT_EQ(p->ParticleCount(), 0) << p->GetNode().Name();
      }
    }
    EXPECT_TRUE(ball->Visual->ActiveSelf());
    EXPECT_FALSE(ball->BrokenBall->ActiveSelf());
  }
}

TEST_F(ProtectBallScene, TheBallShattersOnAHitAndAResetPutsEveryPieceBack) {
  BootAs(0);
  auto* ball = Variant<BallGameplayType>();
  ASSERT_NE(ball, nullptr);
  Node& broken = *ball->BrokenBall;
  ASSERT_GE(broken.ChildCount(), 8u);
  // Start poses are stored by child index, so entry i belongs to child i for as long as the order
  // of the children is unchanged.
  ASSERT_EQ(ball->BrokenBallPositions().size(), broken.ChildCount());

  DieOnABit();
  EXPECT_FALSE(ball->Visual->ActiveSelf());
  EXPECT_TRUE(broken.ActiveSelf());
  for (size_t i = 0; i < broken.ChildCount(); ++i)
    EXPECT_FALSE(broken.Child(i)->GetComponent<Rigidbody>()->IsKinematic()) << i;
  Seconds(2);
  EXPECT_EQ(Game().GameState(), State::Dead) << "the pieces do not end the run again";
  float moved = 0;
  for (size_t i = 0; i < broken.ChildCount(); ++i) {
    Node* piece = broken.Child(i);
    // The largest shift is kept, so one piece that moved is enough; the height check next to it
    // applies to each piece.
    moved = std::max(moved, Distance(piece->LocalPosition(), ball->BrokenBallPositions()[i]));
    EXPECT_GT(piece->Position().y, -0.02f) << i << ": rests on the ground, not through it";
  }
  EXPECT_GT(moved, 0.01f) << "the pieces fell apart";

  Ball().StopBallAnim();
  Ball().ResetBall();
  EXPECT_TRUE(ball->Visual->ActiveSelf());
  EXPECT_FALSE(broken.ActiveSelf());
  for (size_t i = 0; i < broken.ChildCount(); ++i) {
    Node* piece = broken.Child(i);
    // Compared exactly, not within a tolerance: the reset has to put the recorded pose back, and
    // make the body kinematic again so that physics can't move it.
    EXPECT_EQ(piece->LocalPosition(), ball->BrokenBallPositions()[i]) << i;
    EXPECT_EQ(piece->LocalRotation(), ball->BrokenBallRotations()[i]) << i;
    EXPECT_TRUE(piece->GetComponent<Rigidbody>()->IsKinematic()) << i;
  }
}

TEST_F(ProtectBallScene, TheCharactersAnimatorFollowsTheRunAndItsRagdollTakesOverOnAHit) {
  BootAs(1);
  auto* character = Variant<CocukAdamGameplayType>();
  ASSERT_NE(character, nullptr);
  Animator& animator = *character->Animator;
  ASSERT_FALSE(character->Bodies.empty());
  // The animator and the ragdoll bodies are never in charge together. Off means animator enabled,
  // bodies kinematic and without collisions; on means the reverse of all three.
  auto ragdollIs = [&](bool on) {
    EXPECT_EQ(animator.Enabled(), !on);
    for (auto& b : character->Bodies) {
      EXPECT_EQ(b->IsKinematic(), !on);
      EXPECT_EQ(b->DetectCollisions(), on) << "a running character shoves nothing";
    }
  };
  ragdollIs(false);

  struct Step {
    void (ProtectBall::*op)();
    const char* state;
  };
  // The operations build on one another in this order, and a frame passes after each before the
  // state is read.
  for (const Step& s : {Step{&ProtectBall::PlayBallAnim, "Running"}, Step{&ProtectBall::PlayWonAnim, "Win"},
                        Step{&ProtectBall::PlayWaitingAnim, "Idle"}}) {
    (Ball().*s.op)();
    Frames(1);
    EXPECT_EQ(animator.CurrentState(), s.state);
  }

  Rigidbody& rig = *character->Bodies[0];
  // Taken in local space before the run, because the character's world position changes as it runs
  // and would not compare after the reset.
  const Vec3 standing = rig.GetNode().LocalPosition();
  DieOnABit();
  ragdollIs(true);
  // World space this time: the check is that the body travels on along the track after the hit.
  const float startZ = rig.GetNode().Position().z;
  Seconds(2);
  EXPECT_GT(rig.GetNode().Position().z, startZ + 0.01f) << "tumbles forward";
  EXPECT_GT(rig.GetNode().Position().y, -0.05f) << "lands on the ground";

  Ball().StopBallAnim();
  Ball().ResetBall();
  ragdollIs(false);
  EXPECT_EQ(animator.CurrentState(), "Idle");
  EXPECT_EQ(rig.GetNode().LocalPosition(), standing) << "back on its feet";
  // Identity is the rest rotation of this body, so the turn it took while tumbling has to be
  // undone as well.
  EXPECT_EQ(rig.GetNode().LocalRotation(), Quat::Identity());
}

TEST_F(ProtectBallScene, TheLogRollsOnlyWhileItsAnimatorIsOn) {
  BootAs(2);
  auto* log = Variant<LogGameplayType>();
  ASSERT_NE(log, nullptr);
  struct Step {
    void (ProtectBall::*op)();
    bool on;
  };
  // The order of the rows matters, since the log keeps its state between them. Each operation
  // expected to switch the animator on comes right after one that switched it off, so the result
  // can't be left over from the row before.
  for (const Step& s : {Step{&ProtectBall::StopBallAnim, false}, Step{&ProtectBall::PlayBallAnim, true},
                        Step{&ProtectBall::Brake, false}, Step{&ProtectBall::ResetOnRewardedWatched, true},
                        Step{&ProtectBall::StopBallAnim, false}, Step{&ProtectBall::PlayWonAnim, true},
                        Step{&ProtectBall::StopBallAnim, false}, Step{&ProtectBall::PlayWaitingAnim, true},
                        Step{&ProtectBall::StopBallAnim, false}, Step{&ProtectBall::ResetBall, true}}) {
    (Ball().*s.op)();
    EXPECT_EQ(log->Animator->Enabled(), s.on);
    // Read after the operation, so that a rotation the operation itself sets isn't taken for
    // rolling.
    const Quat before = log->Animator->GetNode().LocalRotation();
    Frames(3);
    EXPECT_EQ(log->Animator->GetNode().LocalRotation() != before, s.on) << "turns while on, frozen while off";
  }
}

}  // namespace
}  // namespace zarn
