/*
 * Builds the track from a LevelMeta, then moves the run along it until the ball wins or dies. Init
 * comes first, because it caches the nodes and starting poses that later resets return to;
 * ResetLevelToReplay then builds the pieces and StartLevel starts the mover and the piece enabler.
 * BallZ ties them together: MoveItemsBy updates it, and the enabler, the finish test, the progress
 * value and the pieces' triggers read it. Pieces keeps the number piece last although it lies
 * first on the track, and the index arithmetic relies on that.
 */
#include "game/runtime/level.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tweens.h"
#include "game/flow/game_controller.h"
#include "play/ball/protect_ball.h"
#include "play/hole/black_hole.h"
#include "play/hole/black_hole_touch_controller.h"
#include "play/triggers/despawn_zarn_object.h"
#include "util/kovel_coroutine.h"
#include "util/scene_object_extensions.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Level);

const char* const Level::DiffPathNames[5] = {"Easy", "Medium", "Hard", "Extra", "Bonus"};

void Level::VisitFields(FieldVisitor& v) {
  Visit(v, "MarketingLevels", MarketingLevelsRef);
  Visit(v, "GenerateBallOffset", GenerateBallOffset);
  Visit(v, "LevelFinishOffset", LevelFinishOffset);
  Visit(v, "ProtectBall", ProtectBallRef);
  Visit(v, "BlackHole", BlackHoleRef);
  Visit(v, "FinishLine", FinishLine);
  Visit(v, "KilledAnimRoot", KilledAnimRoot);
  Visit(v, "Confetti0", Confetti0);
  Visit(v, "Confetti1", Confetti1);
  Visit(v, "PieceColor0", PieceColor0);
  Visit(v, "PieceColor1", PieceColor1);
}

void Level::Init() {
  _game = GameController::Instance();
  // Detached bits gather here during a run; more room than the pool holds bits.
  if (Node* killed = KilledAnimRoot.Get()) killed->ReserveChildren(KilledRootCapacity);
  LoadNumberBlueprints();
  if (BlackHoleRef) {
    BlackHoleRef->Init();
    if (BlackHoleTouchController* touch = BlackHoleRef->GetTouch()) touch->MaxZ = 2.3f;
    _blackHoleTrans = &BlackHoleRef->GetNode();
  }
  if (ProtectBallRef) {
    ProtectBallRef->Init();
    _ballTrans = &ProtectBallRef->GetNode();
  }
  if (Camera* cam = Camera::Main()) _camTrans = &cam->GetNode();
  // The starting poses are captured here and ResetPositions restores them, so Init has to run
  // before anything has moved.
  BallZ = _initialBallZ = _ballTrans ? _ballTrans->Position().z : 0;
  if (_camTrans) {
    _initialCamPos = _camTrans->Position();
    _initialCamRot = _camTrans->Rotation();
  }
  if (_blackHoleTrans) _initialBlackHolePos = _blackHoleTrans->Position();
  _finishLine = FinishLine;

  _pieceColorNameToMat.clear();
  for (const std::shared_ptr<Material>& m : {PieceColor0, PieceColor1}) {
    if (!m) continue;
    // Entered under both names, so a lookup with or without the suffix finds the same shared
    // material.
    _pieceColorNameToMat.emplace_back(m->Name(), m);
    _pieceColorNameToMat.emplace_back(m->Name() + " (Instance)", m);
  }
  _allObjectsLayerMask = LayerMask::GetMask("ObjectOnSurface", "ObjectInHole");
}

void Level::LoadNumberBlueprints() {
  auto digits = Resources::LoadAll<Template>("LevelNoPieces");
  // The array index must equal the digit, so templates are ordered by the number in their name and
  // not as text. A name without a leading number counts as 0.
  std::stable_sort(digits.begin(), digits.end(), [](const auto& a, const auto& b) {
    return std::atoi(a->Name().c_str()) < std::atoi(b->Name().c_str());
  });
  // Read each digit's blueprints from an instance under an inactive holder: nothing wakes up.
  Node* holder = Engine::Get().CreateNode("DigitReader", &GetNode());
  holder->SetActive(false);
  for (size_t i = 0; i < 10 && i < digits.size(); ++i) {
    Node* instance = Instantiate(*digits[i], holder, false);
    if (const LevelPiece* piece = instance ? instance->GetComponent<LevelPiece>() : nullptr)
      _numbersBlueprints[i] = piece->Blueprints;
  }
  Engine::Get().DestroyImmediate(holder);
  if (digits.size() < 10)
    Log::Error("Level", "LevelNoPieces holds " + std::to_string(digits.size()) + " digits, 10 needed");
  _bonusLevelIntroTemplate = Resources::Load<Template>("BonusIntroPiece");
}

void Level::ResetLevelToReplay(std::optional<LevelMeta> newLevel) {
  if (newLevel) _levelMeta = std::move(*newLevel);
  StopLevelCoroutines(false);
  DestroyLevelPieces();
  // Until this callback has run, Pieces is empty; StartLevel called in that gap would find nothing
  // to generate and start no enabler.
  KovelCoroutine::RunDelayed(this, 0, [this] {
    RecreatePieces(_levelMeta);
    TotalGemCount = 0;
    for (LevelPiece* p : Pieces) TotalGemCount += p->GemCount;
    ResetPositions();
    if (BlackHoleRef) BlackHoleRef->Resume();
    if (ProtectBallRef) ProtectBallRef->PlayWaitingAnim();
  });
}

void Level::RecreatePieces(const LevelMeta& meta) {
  // z is the near edge of the next piece, while nodes sit at their centres. From z 0, a number
  // piece of length 1.5 is centred at 0.75 and a following piece of length 4 at 3.5, which leaves
  // z at 5.5.
  float z = GetNode().Position().z;

  LevelPiece* numberPiece = CreateLevelNoPiece(meta.Level);
  if (numberPiece) {
    numberPiece->GetNode().SetPosition({0, 0, z + numberPiece->Length / 2});
    numberPiece->SetMaterials(&_pieceColorNameToMat);
    numberPiece->Generate(true);
    z += numberPiece->Length;
  }
  for (size_t i = 0; i < meta.Pieces.size(); ++i) {
    LevelPiece* piece = CreatePiece(meta.Pieces[i]);
    if (!piece) continue;  // logged by CreatePiece; the track closes up behind it
    Node& n = piece->GetNode();
    Vec3 p = n.Position();
    n.SetPosition({p.x, p.y, z + piece->Length / 2});
    Pieces.push_back(piece);
    piece->SetMaterials(&_pieceColorNameToMat);
    // Counted by position in Pieces, as the enabler counts: a missing template leaves no gap.
    if (static_cast<int>(Pieces.size()) <= PreGeneratedPieceCount) piece->Generate(true);
    z += piece->Length;
  }
  // A short level has fewer pieces to pre-generate: with 3 pieces the enabler would start at index
  // 3, which is the number piece, and so does not start.
  _preGeneratedPieceCount = std::min(static_cast<int>(Pieces.size()), PreGeneratedPieceCount);
  if (Node* finish = _finishLine.Get()) {
    Vec3 f = finish->Position();
    finish->SetPosition({f.x, f.y, z + LevelFinishOffset});
  }
  // Appended only now, so that indices from 0 follow meta order for the pieces that could be
  // created and the number piece stays at size - 1.
  if (numberPiece) Pieces.push_back(numberPiece);
}

LevelPiece* Level::CreatePiece(const LevelPieceMeta& meta) {
  auto cached = _pieceTemplateCache.find(meta.Name);
  // An index outside the table is clamped: -1 looks in Easy, 7 in Bonus.
  std::string path =
      "LevelPieces/" + std::string(DiffPathNames[std::clamp(meta.DiffIndex, 0, 4)]) + "/" + meta.Name;
  std::shared_ptr<Template> tmpl;
  if (cached != _pieceTemplateCache.end()) {
    tmpl = cached->second;
  } else {
    tmpl = Resources::Load<Template>(path);
    _pieceTemplateCache[meta.Name] = tmpl;  // a missing template is cached as missing
  }
  Node* node = tmpl ? Instantiate(*tmpl, &GetNode(), true) : nullptr;
  LevelPiece* piece = node ? node->GetComponent<LevelPiece>() : nullptr;
  if (!piece) {
    Log::Error("Level", "cannot create a level piece from " + path);
    // The template was instantiated but carries no LevelPiece, so its node is removed and does not
    // stay under the level.
    if (node) Engine::Get().Destroy(node);
    return nullptr;
  }
  return piece;
}

LevelPiece* Level::CreateLevelNoPiece(int level) {
  if (level < 0) {
    Node* node = _bonusLevelIntroTemplate ? Instantiate(*_bonusLevelIntroTemplate, nullptr, true) : nullptr;
    LevelPiece* piece = node ? node->GetComponent<LevelPiece>() : nullptr;
    if (!piece) {
      Log::Error("Level", "BonusIntroPiece is missing or has no LevelPiece");
      return nullptr;
    }
    // The same length as a number piece, so the first real piece starts at the same Z in both
    // kinds of level.
    piece->Length = 1.5f;
    return piece;
  }
  // Levels count from 0 and the label from 1: level 11 shows 12. Negative levels returned above,
  // so the label holds digits that can index the blueprints.
  std::string label = std::to_string(level + 1);
  Node* node = Engine::Get().CreateNode("LevelNo #" + label, &GetNode());
  auto* piece = node->AddComponent<LevelPiece>();
  piece->Length = 1.5f;
  const int n = static_cast<int>(label.size());
  // Centre of the first digit, for digits 0.12 wide with gaps of 0.01. With two digits the width
  // is 0.25, so x starts at -0.065 and the second digit lands at 0.065.
  float x = -(n * 0.12f + (n - 1) * 0.01f) / 2 + 0.06f;
  for (int i = 0; i < n; ++i, x += 0.13f) {
    char name[32];
    std::snprintf(name, sizeof name, "%d - Digit#%c", i, label[i]);
    Node* digit = Engine::Get().CreateNode(name, node);
    digit->SetLocalPosition({x, 0.03f, 0});
    // Taken by value: the stored blueprints are shared by every label that uses this digit, so the
    // offset must go into a copy.
    for (LevelPieceBlueprint bp : _numbersBlueprints[label[i] - '0']) {
      bp.Pos += digit->LocalPosition();
      bp.ParentName = name;
      piece->Blueprints.push_back(std::move(bp));
    }
  }
  return piece;
}

void Level::ResetPositions() {
  if (ProtectBallRef) {
    ProtectBallRef->StopBallAnim();
    ProtectBallRef->ResetBall();
  }
  if (Node* cam = _camTrans.Get()) {
    // A camera path still running, such as the one Died starts, would pull the camera away again
    // after it is put back.
    Tweens::Kill(cam);
    cam->SetPositionAndRotation(_initialCamPos, _initialCamRot);
  }
  if (_blackHoleTrans) _blackHoleTrans->SetPosition(_initialBlackHolePos);
  // Read after ResetBall, so BallZ matches where the ball really is.
  BallZ = _ballTrans ? _ballTrans->Position().z : _initialBallZ;
}

void Level::DestroyLevelPieces() {
  Node* killed = KilledAnimRoot.Get();
  if (MarketingLevelsRef) {
    for (LevelPiece* p : Pieces) p->DestroyMarketing();
    if (killed) {
      for (Node* n : SceneObjectExtensions::GetAllChildren(killed, true)) n->SetActive(false);
      SceneObjectExtensions::DestroyAllChildren(killed, true);
    }
  } else {
    for (LevelPiece* p : Pieces) {
      // The piece cleans up through Destroy while its node still exists; the node is destroyed
      // after that.
      p->Destroy();
      Engine::Get().Destroy(&p->GetNode());
    }
    DespawnKilledAnimRoot();
  }
  Pieces.clear();
}

void Level::DespawnKilledAnimRoot() {
  Node* killed = KilledAnimRoot.Get();
  if (!killed) return;
  // Despawning re-parents, so walk from the back of a shrinking list.
  while (killed->ChildCount() > 0) {
    size_t before = killed->ChildCount();
    DespawnZarnObject(killed->Child(before - 1));
    // The child was not taken away, so it is destroyed at once. A deferred destroy would leave the
    // count unchanged and the loop would never end.
    if (killed->ChildCount() == before) Engine::Get().DestroyImmediate(killed->Child(before - 1));
  }
}

void Level::StartLevel(bool startOnRewardedWatched) {
  // Set before the mover starts, because Mover takes its base speed from here. Bonus levels, and
  // runs without a game controller, use 0.6.
  Speed = IsBonusLevel() ? 0.6f : (_game ? _game->GetCurrentAdaptiveSpeed() : 0.6f);
  RestartPieceEnabler(!startOnRewardedWatched);
  // A second mover running beside the old one would carry everything twice per frame.
  StopRoutine(_moveLevelPiecesCoroutine);
  _moveLevelPiecesCoroutine = StartRoutine(Mover(), Segment::Frame);
  if (BlackHoleRef) BlackHoleRef->Resume();
  if (ProtectBallRef) ProtectBallRef->PlayBallAnim();
}

float Level::NextGenerateZFor(int index) const {
  // The ball position at which a piece gets its bits: a centre at Z 20 with offset 3 gives 17.
  return Pieces[index]->GetNode().Position().z - GenerateBallOffset;
}

void Level::RestartPieceEnabler(bool cleanRestart) {
  StopRoutine(_generatePiecesCoroutine);
  _generatePiecesCoroutine = {};
  _nextGeneratedIndex = cleanRestart ? _preGeneratedPieceCount : _nextGeneratedIndex + 1;
  const int numberPieceIndex = static_cast<int>(Pieces.size()) - 1;
  // The number piece got its bits when it was built, so there is nothing left to enable from its
  // index on.
  if (_nextGeneratedIndex >= numberPieceIndex) return;
  _nextGenerateZ = NextGenerateZFor(_nextGeneratedIndex);
  // Each call enables at most one piece, then sets the threshold for the next. After the last real
  // piece the threshold becomes FLT_MAX, which BallZ does not reach, so further calls do nothing.
  _generatePiecesCoroutine = KovelCoroutine::RunRepeated(this, 1, 1, [this] {
    if (_nextGenerateZ > BallZ) return;
    EnablePiece(_nextGeneratedIndex);
    ++_nextGeneratedIndex;
    const int numberPiece = static_cast<int>(Pieces.size()) - 1;
    _nextGenerateZ = _nextGeneratedIndex < numberPiece ? NextGenerateZFor(_nextGeneratedIndex) : FLT_MAX;
  });
}

void Level::EnablePiece(int nextEnableItem) {
  const int numberPieceIndex = static_cast<int>(Pieces.size()) - 1;
  // Pre-generated pieces and the number piece already have their bits; the upper bound also keeps
  // the index inside Pieces.
  if (nextEnableItem < _preGeneratedPieceCount || nextEnableItem >= numberPieceIndex) return;
  Pieces[nextEnableItem]->Generate(true);
}

Routine Level::Mover() {
  const float startSpeed = Speed;
  for (;;) {
    MoveItemsBy(Speed * Time::DeltaTime());
    // Without a finish line the distance is FLT_MAX, so neither the speed-up nor the win can
    // happen.
    const float finishZ = _finishLine ? _finishLine->Position().z : FLT_MAX;
    // Within 2.5 units of the finish the track ahead is probed each frame until the speed doubles.
    // The speed comparison then ends the probing: 0.6 becomes 1.2, which is more than 0.1 away
    // from the start speed.
    if (!IsBonusLevel() && std::abs(Speed - startSpeed) <= 0.1f && BallZ >= finishZ - 2.5f) {
      // Only zero or non-zero hits matter, so a buffer of two is enough.
      int hits = Physics::BoxCastNonAlloc({0, 1, BallZ + 1}, {1, 1, 1}, {0, -1, 0}, _levelEndSpeedUpHits, 2,
                                          Quat::Identity(), 100, _allObjectsLayerMask);
      if (hits == 0) Speed = startSpeed * 2;
    }
    // This loop keeps running after the win; the state test stops OnWon from being repeated once
    // the game reports Won.
    if (BallZ >= finishZ && _game && _game->GameState() != State::Won) {
      Speed = startSpeed;
      OnWon();
    }
    co_await NextFrame();
  }
}

void Level::OnWon() {
  // The mover is kept because OnWon is called from inside it, and so the ball, camera and hole go
  // on past the finish.
  StopLevelCoroutines(true);
  if (_game) _game->Won();
  if (ProtectBallRef) {
    ProtectBallRef->PlayWinSound();
    ProtectBallRef->PlayWonAnim();
  }
  PopConfetti(Confetti0.Get());
  // The handle is copied and resolved only when the delay ends; PopConfetti ignores null.
  Ref<ParticleSystem> second = Confetti1;
  KovelCoroutine::RunDelayed(this, 0.5f, [this, second] { PopConfetti(second.Get()); });
}

void Level::PopConfetti(ParticleSystem* confetti) {
  if (!confetti) return;
  Node& n = confetti->GetNode();
  n.SetActive(true);
  confetti->Play();
  Ref<Node> node(&n);
  KovelCoroutine::RunDelayed(this, 4, [node] {
    if (Node* p = node.Get()) p->SetActive(false);
  });
}

void Level::StopLevelCoroutines(bool keepMoving) {
  StopRoutine(_generatePiecesCoroutine);
  // Cancels a restart scheduled by StartRestartGameplayCoroutine, so it cannot fire into a level
  // that has been reset meanwhile.
  StopRoutine(_wonDelayedClickCoroutine);
  _generatePiecesCoroutine = {};
  _wonDelayedClickCoroutine = {};
  if (!keepMoving) {
    StopRoutine(_moveLevelPiecesCoroutine);
    _moveLevelPiecesCoroutine = {};
  }
}

void Level::Died(Vec3) {
  StopLevelCoroutines(false);
  if (BlackHoleRef) BlackHoleRef->Pause();
  if (ProtectBallRef) {
    ProtectBallRef->PlayLoseSound();
    ProtectBallRef->StopBallAnim();
    ProtectBallRef->Brake();
  }
  Node* cam = _camTrans.Get();
  if (!cam) return;
  // Saved before the path moves the camera; ResetOnRewardedWatched puts the camera back from this
  // pose.
  _lastCamPos = cam->Position();
  _lastCamRot = cam->Rotation();
  Tweens::Kill(cam);
  Vec3 ball = _ballTrans ? _ballTrans->Position() : _lastCamPos;
  // Halfway from camera to ball: camera (0, 6, -4) and ball (0, 0, 0) give (0, 3, -2). Without a
  // ball the waypoint is the camera's own position.
  Vec3 waypoint = (_lastCamPos + ball) * 0.5f;
  Tweens::Path(cam, {waypoint}, 0.25f, 10).SetEase(Ease::OutQuart);
}

void Level::ResetOnRewardedWatched() {
  int index = -1;
  LevelPiece* piece = FindPieceOnZ(BallZ, index);
  if (!piece) return;
  const int count = static_cast<int>(Pieces.size());
  // The number piece is at count - 1 and the last real piece at count - 2. Neither has a real
  // piece after it to move to, so only the found piece is cleared and delta stays 0.
  const bool lastOrNumber = index >= count - 2;
  if (lastOrNumber) {
    piece->Destroy();
  } else {
    for (int i = 0; i <= index; ++i) {
      LevelPiece* p = Pieces[i];
      if (p && p->GetNode().ActiveInHierarchy()) p->Destroy();
    }
  }
  DespawnKilledAnimRoot();
  float delta = 0;
  if (!lastOrNumber) {
    LevelPiece* next = Pieces[index + 1];
    // Puts the ball 1.5 units before the near edge of the next piece. If that piece is centred at
    // 12 with length 4, the target is 8.5; a ball at 9.2 gets delta -0.7 and moves back.
    float target = next->GetNode().Position().z - next->Length / 2 - 1.5f;
    delta = target - BallZ;
  }
  MoveItemsBy(delta);
  if (ProtectBallRef) ProtectBallRef->ResetOnRewardedWatched();
  if (BlackHoleRef) BlackHoleRef->Resume();
  // Restores the hole's starting X, Y and distance from the ball, dropping any steering. It needs
  // the BallZ just updated by MoveItemsBy: with the ball starting at 0 and the hole at 1.2, BallZ
  // 8.5 puts the hole at 9.7.
  if (_blackHoleTrans)
    _blackHoleTrans->SetPosition(
        {_initialBlackHolePos.x, _initialBlackHolePos.y, BallZ + _initialBlackHolePos.z - _initialBallZ});
  if (Node* cam = _camTrans.Get()) {
    Tweens::Kill(cam);
    // Starts from the pose saved in Died, because the death path has since moved the camera, and
    // adds the same shift the ball got. Only the pitch of the saved rotation is kept.
    cam->SetPosition(_lastCamPos + Vec3{0, 0, delta});
    cam->SetRotation(Quat::Euler({_lastCamRot.EulerAngles().x, 0, 0}));
  }
}

LevelPiece* Level::FindPieceOnZ(float z, int& index) const {
  index = -1;
  LevelPiece* found = nullptr;
  for (size_t i = 0; i < Pieces.size(); ++i) {
    LevelPiece* p = Pieces[i];
    float c = p->GetNode().Position().z;
    if (z > c - p->Length / 2 && z < c + p->Length / 2) {
      found = p;
      index = static_cast<int>(i);
    }
  }
  return found;
}

void Level::StartRestartGameplayCoroutine() {
  _wonDelayedClickCoroutine = KovelCoroutine::RunDelayed(this, 4, [this] {
    if (_game) _game->RestartGameplay();
  });
}

void Level::MoveBitToKilledAnimationRoot(Node* bit) {
  if (bit && KilledAnimRoot) bit->SetParent(KilledAnimRoot.Get(), true);
}

void Level::SetTouchEnabled(bool enable) {
  if (BlackHoleRef) BlackHoleRef->PreventTouch(!enable);
}

void Level::MoveItemsBy(float deltaZ) {
  const Vec3 d{0, 0, deltaZ};
  if (_camTrans) _camTrans->Translate(d);
  if (_ballTrans) _ballTrans->Translate(d);
  if (_blackHoleTrans) _blackHoleTrans->Translate(d);
  // Read back from the ball's node when there is one; otherwise BallZ is advanced by itself so
  // that the enabler and the finish test still work.
  BallZ = _ballTrans ? _ballTrans->Position().z : BallZ + deltaZ;
  Node* finish = _finishLine.Get();
  if (!IsBonusLevel() && _game && finish) {
    float span = finish->Position().z - _initialBallZ;
    // Share of the way from the starting Z to the finish: start 0, finish 40 and BallZ 10 give
    // 0.25. Beyond the finish it stays at 1, and a span of zero or less gives 0 instead of a
    // division.
    float progress = span > 0 ? std::clamp((BallZ - _initialBallZ) / span, 0.0f, 1.0f) : 0.0f;
    _game->SetLevelProgress(progress);
  }
  // Comes after BallZ is updated, so the pieces test their triggers against the new position.
  for (LevelPiece* p : Pieces) p->CheckForTrigger(BallZ);
}

}  // namespace zarn
