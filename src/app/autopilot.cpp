#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "ads/video_ads_max.h"
#include "engine/core/node.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "play/animation/tween_animates.h"
#include "play/ball/protect_ball.h"
#include "play/hole/black_hole.h"
#include "play/hole/black_hole_touch_controller.h"
#include "play/triggers/zarn_constants.h"
#include "ui/results/lost_screen.h"
#include "ui/results/won_screen.h"
#include "ui/screens/ui_controller.h"

namespace zarn {

namespace {

constexpr int kQueryCapacity = 2048;
// The track is 1.24 wide between its walls; overlapping spheres along it cover it whole.
constexpr float kQueryRadius = 0.68f;
constexpr float kQueryStep = 0.5f;
constexpr int kQueryCount = 7;
constexpr float kQueryStart = -0.2f;
// A ball slower than this (units a second) is at rest.
constexpr float kRolling = 0.05f;

// What the moving part above a riding bit will do with it: a part turning about a vertical axis
// sweeps its bits round a circle, one sliding out and back sweeps them along a stretch.
void FollowPart(const Node& bit, BotObject& o) {
  for (const Node* n = bit.Parent(); n; n = n->Parent()) {
    const auto* turn = n->GetComponent<CustomRotateAnimate>();
    if (n->GetComponent<RotateAnimate>() || (turn && turn->To.x == 0 && turn->To.z == 0 && turn->To.y != 0)) {
      o.turns = true;
      o.pivotX = n->Position().x;
      o.pivotZ = n->Position().z;
      return;
    }
    if (const auto* slide = n->GetComponent<LinearMoveAnimate>()) {
      o.slides = true;
      o.slideFromX = o.x - (n->Position().x - slide->Start().x);
      o.slideToX = o.slideFromX + slide->Move.x;
      return;
    }
    if (turn) return;
  }
}

// Half the collider's width on the ground: the largest horizontal reach whatever its turn. By the
// collider's own shape kind: a failing dynamic_cast per object per frame was a visible part of a
// headless run.
float GroundRadius(const Collider& c) {
  const Vec3 s = c.GetNode().LossyScale();
  switch (c.ShapeKind()) {
    case Collider::Shape::Box: {
      const Vec3 size = static_cast<const BoxCollider&>(c).Size();
      const float hx = std::abs(size.x * s.x) / 2, hy = std::abs(size.y * s.y) / 2,
                  hz = std::abs(size.z * s.z) / 2;
      return std::sqrt(hx * hx + hy * hy + hz * hz);
    }
    case Collider::Shape::Sphere:
      return static_cast<const SphereCollider&>(c).Radius() *
             std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    case Collider::Shape::Capsule:
      return static_cast<const CapsuleCollider&>(c).Height() / 2 *
             std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
  }
  return 0.05f;
}

// Whether the node carries a gem: its components' type names first (a pointer compare each), and
// GetComponent's answer only where one is named so (GemBit has no subclasses), as most nodes carry
// none.
bool HasGem(const Node& n) {
  for (size_t i = 0; i < n.ComponentCount(); ++i)
    if (n.ComponentAt(i)->TypeName() == GemBit::kTypeName) return n.GetComponent<GemBit>() != nullptr;
  return false;
}

// Half the width across the track of what kills on the protected object.
float BallHalfWidth(Node& ball, std::vector<Collider*>& colliders) {
  colliders.clear();
  ball.GetComponentsInChildren<Collider>(colliders);
  float half = 0;
  for (Collider* c : colliders) {
    if (!c->IsTrigger() || !c->Enabled()) continue;
    const Vec3 s = c->GetNode().LossyScale();
    const float dx = std::abs(c->GetNode().Position().x - ball.Position().x);
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      half = std::max(half, dx + std::abs(box->Size().x * s.x) / 2);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
      const float r = capsule->Radius() * std::max(std::abs(s.x), std::abs(s.z));
      half = std::max(half, dx + (capsule->Direction() == 0 ? capsule->Height() / 2 * std::abs(s.x) : r));
    } else {
      half = std::max(half, dx + GroundRadius(*c));
    }
  }
  return half > 0 ? half : 0.06f;
}

}  // namespace

Autopilot::Autopilot(InputSystem& input) : Autopilot(input, Options{}) {}

Autopilot::Autopilot(InputSystem& input, const Options& options) : _input(input), _options(options) {
  _objects.reserve(kQueryCapacity * kQueryCount);
  _hits.resize(kQueryCapacity * kQueryCount);
}

bool Autopilot::Look(float dt) {
  GameController* game = GameController::Instance();
  Level* level = game ? game->LevelRef.Get() : nullptr;
  BlackHole* hole = level ? level->BlackHoleRef.Get() : nullptr;
  BlackHoleTouchController* touch = hole ? hole->GetTouch() : nullptr;
  if (!touch) return false;
  const Vec3 h = hole->GetNode().Position();
  _view.holeX = h.x;
  _view.holeZ = h.z;
  _holeRotation = hole->GetNode().Rotation();
  _view.ballZ = level->BallZ;
  _view.bonus = level->IsBonusLevel();
  if (ProtectBall* ball = level->ProtectBallRef.Get()) {
    _view.ballX = ball->GetNode().Position().x;
    _view.ballRadius = BallHalfWidth(ball->GetNode(), _ballColliders);
  }
  _view.maxX = touch->MaxX;
  _view.minZ = touch->MinZ;
  _view.maxZ = touch->MaxZ;
  _sensitivity = touch->UnitsPerScreenHeight();
  _speed = level->Speed;
  _view.ballSpeed = _speed;

  static const int mask = LayerMask::GetMask("ObjectOnSurface");
  Vec3 centres[kQueryCount];
  for (int k = 0; k < kQueryCount; ++k) centres[k] = {0, 0, _view.ballZ + kQueryStart + k * kQueryStep};
  const int found =
      Physics::OverlapSpheresNonAlloc(centres, kQueryCount, kQueryRadius, _hits.data(),
                                      static_cast<int>(_hits.size()), mask, QueryTriggers::Ignore);
  _objects.clear();
  _rides.BeginLook();
  for (int i = 0; i < found; ++i) {
    Collider* c = _hits[i];
    Node& n = c->GetNode();
    if (!n.ActiveInHierarchy() || !n.CompareTag(ZarnConstants::TagZarn)) continue;
    const Vec3 p = n.Position();
    if (p.y < -0.03f) continue;  // already going down
    Rigidbody* body = c->AttachedRigidbody();
    const bool loose = body && !body->IsKinematic();
    const Vec3 bodyV = loose ? body->Velocity() : Vec3{};
    // A bit riding a moving piece has no body velocity: its travel since the last look is it.
    const BotRide ride = _rides.Track(c, p.x, p.z, dt);
    const float vx = loose ? bodyV.x : ride.vx, vz = loose ? bodyV.z : ride.vz;
    // Only a loose ball on the move rolls: one at rest stays put until something pushes it, and one
    // riding a piece goes where the piece takes it.
    const bool rolling = loose && c->ShapeKind() == Collider::Shape::Sphere && std::hypot(vx, vz) > kRolling;
    const bool riding = !loose && std::hypot(vx, vz) > kRolling;
    BotObject o{p.x, p.z, vx, vz, GroundRadius(*c), HasGem(n), rolling, riding};
    if (!loose) FollowPart(n, o);
    _objects.push_back(o);
  }
  // The query's order follows memory addresses. Ordered by everything the bot reads (place first),
  // objects it could tell apart never tie: its choices, and so a run, do not depend on where the
  // heap put them (by place alone, a tower's bits tied and any allocation elsewhere could flip a
  // level's result).
  std::sort(_objects.begin(), _objects.end(), [](const BotObject& a, const BotObject& b) {
    return std::tie(a.z, a.x, a.vz, a.vx, a.radius, a.gem, a.rolls) <
           std::tie(b.z, b.x, b.vz, b.vx, b.radius, b.gem, b.rolls);
  });
  return true;
}

void Autopilot::BeforeFrame(float dt) {
  ++_framesSinceChange;
  GameController* game = GameController::Instance();
  if (!game || !Look(dt)) return;
  switch (game->GameState()) {
    case State::WaitingToStart: {
      _onResult = 0;
      Level* level = game->LevelRef.Get();
      BlackHoleTouchController* touch = level->BlackHoleRef->GetTouch();
      const bool ready = !level->Pieces.empty() && touch->Enabled() && touch->TouchEnabled();
      _waited = ready ? _waited + dt : 0;
      if (_fingerDown && _framesSinceChange > 2)
        Up();  // the touch did not start it: try again
      else if (!_fingerDown && ready && _waited >= _options.startDelay && _framesSinceChange > 1)
        Down(GripPoint());
      break;
    }
    case State::Playing:
      _waited = 0;
      _onResult = 0;
      Steer(dt);
      break;
    case State::Dead:
    case State::Won:
      if (_tapFrames == 0) Release();
      _onResult += dt;
      if (_onResult >= _options.resultDelay || _tapFrames > 0) TapResultScreen();
      break;
  }
}

void Autopilot::Steer(float dt) {
  _target = ChooseTarget(_view, _objects, _options.tuning);
  if (!_fingerDown) {
    if (_framesSinceChange > 1) Down(GripPoint());
    return;
  }
  if (_framesSinceChange < 1) return;
  float dx, dz;
  StepToward(_view, _target, dt, dx, dz, _options.tuning);
  dz -= _speed * dt;  // the level carries the hole forward this frame as well
  const Vec3 local = _holeRotation.Inverse() * Vec3{dx, 0, dz};
  const float h = static_cast<float>(Screen::Height());
  const Vec2 next{_finger.x + local.x * h / _sensitivity.x, _finger.y + local.z * h / _sensitivity.y};
  if (!OnScreen(next)) {
    Up();  // out of room: lift and take hold again
    return;
  }
  _finger = next;
  _input.FingerMove(0, _finger);
}

namespace {
// The button under the result screen that the options pick, when a player could press it now.
Button* ResultButton(bool takeContinue, bool multiplyGems) {
  UiController* ui = UiController::Instance();
  GameController* game = GameController::Instance();
  if (!ui || !game) return nullptr;
  Button* b = nullptr;
  if (game->GameState() == State::Dead) {
    LostScreen* lost = ui->LostScreenRef.Get();
    if (!lost) return nullptr;
    Node* offer = lost->WatchVideoButtonRoot.Get();
    const bool offered = offer && offer->ActiveInHierarchy();
    b = takeContinue && offered ? lost->WatchVideoButton.Get() : lost->RestartButton.Get();
  } else if (WonScreen* won = ui->WonScreenRef.Get()) {
    const bool bonus = won->state == WinScreenState::Bonus;
    b = bonus && multiplyGems && game->Ads && game->Ads->ShouldOfferRewardedVideo(RewardType::GemMultiplier)
            ? won->multiplyWithRewardedButton.Get()
            : won->TapToContinueButton.Get();
  }
  return b && b->GetNode().ActiveInHierarchy() && b->IsInteractable() ? b : nullptr;
}
}  // namespace

bool Autopilot::TapResultScreen() {
  if (_tapFrames > 0) {
    if (--_tapFrames == 0) Up();
    return false;
  }
  Button* b = ResultButton(_options.takeContinue, _options.multiplyGems);
  RectTransform* rt = b ? b->GetNode().GetComponent<RectTransform>() : nullptr;
  if (!rt || _framesSinceChange < 2) return false;
  // The visible part of the button, low in it when it is the won screen's screen-wide tap area
  // (its middle holds the texts and the bonus level's own button).
  if (Canvas* canvas = Canvas::Of(b->GetNode()))
    canvas->Layout();  // a screen shown this frame has no layout yet
  const UiRect r = rt->ScreenRect();
  const float h = static_cast<float>(Screen::Height()), w = static_cast<float>(Screen::Width());
  const float y0 = std::max(r.y, 0.0f), y1 = std::min(r.y + r.height, h);
  const float x = std::clamp(r.x + r.width / 2, 0.0f, w);
  Down({x, y1 - y0 > h * 0.5f ? y0 + (y1 - y0) * 0.3f : (y0 + y1) / 2});
  _tapFrames = 2;
  return true;
}

void Autopilot::Release() {
  if (_fingerDown) Up();
}

void Autopilot::Down(Vec2 at) {
  _finger = at;
  _input.FingerDown(0, at);
  _fingerDown = true;
  _framesSinceChange = 0;
}

void Autopilot::Up() {
  _input.FingerUp(0, _finger);
  _fingerDown = false;
  _framesSinceChange = 0;
}

// Where a hand would take hold: the finger's offset from a low centre point follows the hole's offset
// from the ball, so the drag that follows has room in every direction. Kept off the top of the
// screen, where the HUD's buttons are.
Vec2 Autopilot::GripPoint() const {
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  Vec2 p{w / 2 + _view.holeX * h / _sensitivity.x,
         h * 0.2f + (_view.holeZ - _view.ballZ - _view.minZ) * h / _sensitivity.y};
  p.x = std::clamp(p.x, w * 0.1f, w * 0.9f);
  p.y = std::clamp(p.y, h * 0.1f, h * 0.7f);
  return p;
}

bool Autopilot::OnScreen(Vec2 p) const {
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  return p.x >= 4 && p.x <= w - 4 && p.y >= 4 && p.y <= h * 0.82f;
}

}  // namespace zarn
