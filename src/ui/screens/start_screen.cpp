/*
 * Refreshes the start screen whenever it is shown and runs its two animations, the looping hand
 * and the gem flight. A flight is requested by a flag that OnShown consumes: SpawnGems clears it
 * and defers LaunchGems through a coroutine. LaunchGems then measures where the balance sits and
 * sends each gem there in two legs, a scatter and a homing move. The hand loop is started once and
 * lives until OnDestroy kills it.
 */
#include "ui/screens/start_screen.h"

#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/game_controller.h"
#include "game/wallet/player_manager.h"
#include "play/ball/protect_ball.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(StartScreen);

void StartScreen::VisitFields(FieldVisitor& v) {
  Visit(v, "LeftArrow", LeftArrow);
  Visit(v, "RightArrow", RightArrow);
  Visit(v, "UpArrow", UpArrow);
  Visit(v, "DownArrow", DownArrow);
  Visit(v, "TutorialHand", TutorialHand);
  Visit(v, "Desc", Desc);
  Visit(v, "Protect", Protect);
  Visit(v, "GemAmount", GemAmount);
  Visit(v, "Stage", Stage);
  Visit(v, "gemSpawns", gemSpawns);
  Visit(v, "TextBackings", TextBackings);
}

void StartScreen::OnEnable() { OnShown(); }

void StartScreen::OnShown() {
  SetGemAmount(PlayerManager::SavedGemAmount());
  const int level = GameController::Instance() ? GameController::Instance()->CurrentLevel() : 0;
  if (Text* p = Protect.Get()) {
    // Negative levels, the bonus ones, show no protect tip. Without a game controller the level
    // counts as 0 and the tip stays.
    p->GetNode().SetActive(level >= 0);
    // The tip names what this run protects: the ball, or the runner or log that takes its place.
    const int type = ProtectBall::GameplayType();
    p->SetText(type == ProtectBall::CocukAdamType ? "Protect the runner!"
               : type == ProtectBall::LogType     ? "Protect the log!"
                                                  : "Protect the ball!");
  }
  if (Text* s = Stage.Get()) s->GetNode().SetActive(false);
  // OnShown can run twice for one showing, from OnEnable and from the UI controller. SpawnGems
  // clears the flag, so the second call launches nothing.
  if (_spawnGems) SpawnGems();
}

void StartScreen::Start() {
  Image* hand = TutorialHand.Get();
  RectTransform* rt = hand ? hand->Rect() : nullptr;
  if (!rt || _handStarted) return;
  _handStarted = true;
  // The hand circles through the four arrows: the hole goes forward and back as well as sideways.
  // A quarter of the screen's width each way, in the canvas's units (the hand lives in its space).
  const Vec2 c = rt->AnchoredPosition();
  Canvas* canvas = rt->GetCanvas();
  // On a canvas 1080 units wide, d is 270 and the vertical reach is 121.5; 1080 also stands in
  // when there is no canvas.
  const float d = 0.25f * (canvas ? canvas->Size().x : 1080.0f);
  const float up = 0.45f * d;
  // Left, up, right, down and back to the centre take 4 * 0.5 + 0.3 = 2.3 seconds a lap. Ending at
  // c lets every lap start from the same point, and the target set on the sequence is what
  // OnDestroy kills it by.
  _hand = Tweens::Sequence()
              .Append(UiTweens::AnchorPos(rt, {c.x - d, c.y}, 0.5f).SetEase(Ease::InOutSine))
              .Append(UiTweens::AnchorPos(rt, {c.x, c.y + up}, 0.5f).SetEase(Ease::InOutSine))
              .Append(UiTweens::AnchorPos(rt, {c.x + d, c.y}, 0.5f).SetEase(Ease::InOutSine))
              .Append(UiTweens::AnchorPos(rt, {c.x, c.y - up}, 0.5f).SetEase(Ease::InOutSine))
              .Append(UiTweens::AnchorPos(rt, c, 0.3f).SetEase(Ease::InOutSine))
              .SetLoops(-1)
              .SetTarget(rt);
}

void StartScreen::OnDestroy() {
  if (Image* hand = TutorialHand.Get())
    if (RectTransform* rt = hand->Rect()) Tweens::Kill(rt);
}

void StartScreen::Update() {
  // Debug key: the engine has no semicolon key, so G (for gems) starts the flight at once.
  if (Input::GetKeyDown(KeyCode::G)) LaunchGems();
}

void StartScreen::SetColor(const Pair<Color, Color>& colors) {
  for (Ref<Image>* img : {&LeftArrow, &RightArrow, &UpArrow, &DownArrow, &TutorialHand})
    if (Image* i = img->Get()) i->SetColor(colors.first);
  for (Ref<Text>* txt : {&Desc, &Protect, &GemAmount})
    if (Text* t = txt->Get()) t->SetColor(colors.first);
  for (Ref<Image>& img : TextBackings)
    if (Image* i = img.Get()) i->SetColor(BackingFor(colors.first));
}

Color StartScreen::BackingFor(Color text) {
  // Weighted brightness, with green counting most. White gives 1 and gets navy; pure red gives
  // 0.2126 and gets white, as does a value of exactly 0.5.
  const float luminance = 0.2126f * text.r + 0.7152f * text.g + 0.0722f * text.b;
  return luminance > 0.5f ? Color{0x2B / 255.0f, 0x31 / 255.0f, 0x50 / 255.0f, 0.6f} : Color{1, 1, 1, 0.85f};
}

void StartScreen::SetGemAmount(int amount) {
  if (Text* t = GemAmount.Get()) t->SetText("<sprite=0>" + std::to_string(amount));
}

void StartScreen::SpawnGems() {
  _spawnGems = false;
  KovelCoroutine::RunNextFrame(this, [this] { LaunchGems(); });
}

void StartScreen::LaunchGems() {
  Text* amount = GemAmount.Get();
  RectTransform* own = GetNode().GetComponent<RectTransform>();
  // Without a balance text or the rects to measure, no gem moves and the flight is not counted.
  if (!amount || !own || !amount->Rect()) return;
  ++_gemFlights;
  // The balance's left end, where its gem sprite sits, in this screen's space.
  const Vec3 world = amount->GetNode().Position();
  const Vec2 local = own->ScreenToLocal({world.x, world.y});
  // Half the text's width to the left of its position, then 10.705 back to the right: a 200 wide
  // text puts the target 89.295 left of local.x.
  const Vec3 target{local.x - 0.5f * amount->Rect()->Size().x + 10.705f, local.y + 1, 0};
  for (Ref<Image>& ref : gemSpawns) {
    Image* gem = ref.Get();
    if (!gem) continue;
    Node* n = &gem->GetNode();
    // A new flight can begin while the last one runs. Moves and scales are killed on the node and
    // fades on the image before the start values are set, or the old tweens would keep overwriting
    // them.
    Tweens::Kill(n);
    Tweens::Kill(gem);
    n->SetActive(true);
    n->SetLocalPosition({0, 0, 0});
    n->SetLocalScale({0.25f, 0.25f, 0.25f});
    // Bigger than the balance's sprite at first, shrinking onto it.
    Tweens::Scale(n, 1.0f, 0.3f).SetEase(Ease::OutBack);
    gem->SetAlpha(0);
    UiTweens::Fade(gem, 1, 0.5f);
    // The square root spreads the gems evenly over a disc of radius 192 instead of crowding them
    // at its centre: a draw of 0.25 gives 96, half the radius, which holds a quarter of the area.
    const float angle = Random::Range(0.0f, 6.2831853f), r = std::sqrt(Random::Range(0.0f, 1.0f)) * 48 * 4;
    Ref<Image> keep(gem);
    Tweens::Sequence()
        .AppendInterval(Random::Range(0.0f, 0.2f))
        .Append(
            Tweens::LocalMove(n, {std::cos(angle) * r, std::sin(angle) * r, 0}, 0.5f).SetEase(Ease::OutExpo))
        .AppendInterval(Random::Range(0.0f, 0.5f))
        .SetTarget(n)
        .OnComplete([keep, target] {
          Image* g = keep.Get();
          if (!g) return;
          // The target was computed in this screen's space but is applied as a local position, so
          // the gems' parent has to share that space. With the random waits, a gem arrives 1.0 to
          // 1.7 seconds after launch.
          Tweens::LocalMove(&g->GetNode(), target, 0.5f).SetEase(Ease::OutExpo);
          Tweens::Scale(&g->GetNode(), 0.5f, 0.5f);
          UiTweens::Fade(g, 0, 0.5f);
        });
  }
}

}  // namespace zarn
