// StartScreen: what the player sees before the first touch: the gem balance (rich text with the gem
// sprite), the swipe hint with its moving hand, and the gems that fly into the balance after a
// level paid some out. Its colours follow the level's scheme through SetColor; the pills behind its
// texts take the opposite shade, so a text reads on its pill whatever the ground under it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "util/collections.h"

namespace zarn {

class Image;
class Text;

class StartScreen : public Component {
  ZARN_COMPONENT(StartScreen)
 public:
  Ref<Image> LeftArrow, RightArrow, UpArrow, DownArrow, TutorialHand;
  Ref<Text> Desc, Protect, GemAmount, Stage;
  std::vector<Ref<Image>> gemSpawns;
  std::vector<Ref<Image>> TextBackings;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  /// Called each time the screen becomes visible: balance, hints, and a requested gem flight.
  void OnShown();
  void SetColor(const Pair<Color, Color>& colors);
  /// A pill that `text` reads on: navy behind light text, white behind dark text.
  static Color BackingFor(Color text);
  void SetGemAmount(int amount);
  void RequestSpawnGems() { _spawnGems = true; }
  bool SpawnGemsPending() const { return _spawnGems; }
  /// Number of gem flights launched so far.
  int GemFlights() const { return _gemFlights; }
  /// Starts the gem flight at the end of this frame.
  void SpawnGems();

 private:
  void LaunchGems();
  bool _spawnGems = false;
  bool _handStarted = false;
  int _gemFlights = 0;
  Tween _hand;
};

}  // namespace zarn
