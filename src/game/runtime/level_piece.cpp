/*
 * Turns a piece's blueprint list into live nodes and later drives and removes them. Generate
 * creates one node per blueprint, places it under the piece or a named node inside it, and
 * finishes by notifying the animation scripts. Colours come from the map given to SetMaterials,
 * which has to be set before Generate to have any effect. CheckForTrigger then compares the ball's
 * position with the piece, and Destroy hands the tagged nodes to DespawnZarnObject.
 */
#include "game/runtime/level_piece.h"

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/pool/object_pool.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tweens.h"
#include "play/animation/animate_behaviour.h"
#include "play/triggers/despawn_zarn_object.h"
#include "play/triggers/zarn_constants.h"
#include "util/scene_object_extensions.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(LevelPiece);
ZARN_REGISTER_COMPONENT(MarketingLevels);

void LevelPieceBlueprint::VisitFields(FieldVisitor& v) {
  Visit(v, "Kind", Kind);
  Visit(v, "Pos", Pos);
  Visit(v, "Rot", Rot);
  Visit(v, "Scale", Scale);
  Visit(v, "ParentName", ParentName);
  Visit(v, "MatName", MatName);
}

void LevelPiece::VisitFields(FieldVisitor& v) {
  Visit(v, "Length", Length);
  Visit(v, "IsTrigger", IsTrigger);
  Visit(v, "TriggerDistance", TriggerDistance);
  Visit(v, "GemCount", GemCount);
  Visit(v, "Blueprints", Blueprints);
}

void LevelPiece::Awake() { _t = &GetNode(); }

// With usePool false the bit is instantiated from the template at AssetPath plus Kind, such as
// "LevelBits/" followed by the kind. A bit that cannot be made is logged and skipped, and the rest
// are still built.
void LevelPiece::Generate(bool usePool) {
  Node* piece = &GetNode();
  ObjectPool* pool = ObjectPool::Instance();
  for (const LevelPieceBlueprint& bp : Blueprints) {
    Node* bit = nullptr;
    if (usePool) {
      bit = pool ? pool->Spawn(bp.Kind, Vec3::Zero(), Quat::Identity()) : nullptr;
    } else if (auto tmpl = Resources::Load<Template>(std::string(AssetPath) + bp.Kind)) {
      bit = Instantiate(*tmpl, nullptr, true);
    }
    if (!bit) {
      Log::Error("LevelPiece", "cannot spawn bit '" + bp.Kind + "' for " + piece->Name());
      continue;
    }
    bit->SetName(bp.Kind);
    // The lookup runs while the bits are being built, so a bit that serves as a parent must stand
    // earlier in Blueprints, where it already carries its Kind as its name.
    Node* parent = bp.ParentName.empty() ? piece : SceneObjectExtensions::FindRecursive(piece, bp.ParentName);
    bit->SetParent(parent, false);
    bit->SetLocalPosition(bp.Pos);
    bit->SetLocalRotation(bp.Rot);
    bit->SetLocalScale(bp.Scale);
    bit->SetLayer(DefaultObjectLayer);

    if (auto* renderer = bit->GetComponent<MeshRenderer>()) {
      // The tween is keyed by the material the bit holds now, so it has to be stopped before the
      // swap below replaces that pointer.
      if (renderer->GetSharedMaterial()) Tweens::Kill(renderer->GetSharedMaterial().get());
      const std::string* name = &bp.MatName;
      // An empty MatName takes the first colour. A name that matches no entry leaves the bit's own
      // material in place.
      if (name->empty() && _pieceColors && !_pieceColors->empty()) name = &_pieceColors->front().first;
      if (_pieceColors) {
        for (const auto& [matName, material] : *_pieceColors) {
          if (matName == *name) {
            renderer->SetSharedMaterial(material);
            break;
          }
        }
      }
    } else {
      Log::Warning("LevelPiece", "No mesh renderer");
    }
    if (auto* body = bit->GetComponent<Rigidbody>()) {
      body->SetDetectCollisions(true);
      body->SetKinematic(false);
    }
  }
  // Runs after the loop so that the scripts on freshly attached bits get OnGenerate too.
  CheckForRootAnimationScript(piece);
}

void LevelPiece::CheckForTrigger(float currentBallZ) {
  if (!IsTrigger) return;
  // A piece at z 100 with TriggerDistance 20 fires from ball z 80 onwards. No state is kept, so
  // each later call triggers again.
  if (currentBallZ >= GetNode().Position().z - TriggerDistance) TriggerAnimations(&GetNode());
}

void LevelPiece::TriggerAnimations(Node* root) {
  std::vector<AnimateBehaviour*> animations;
  root->GetComponents(animations);
  for (AnimateBehaviour* a : animations) a->Trigger();
  for (size_t i = 0; i < root->ChildCount(); ++i) TriggerAnimations(root->Child(i));
}

void LevelPiece::CheckForRootAnimationScript(Node* root) {
  for (AnimateBehaviour* a : root->GetComponentsInChildren<AnimateBehaviour>(true)) a->OnGenerate();
}

void LevelPiece::Destroy() {
  for (Node* n : SceneObjectExtensions::FindObjectsWithTag(&GetNode(), ZarnConstants::TagZarn))
    DespawnZarnObject(n);
}

void LevelPiece::DestroyMarketing() {
  for (Node* n : SceneObjectExtensions::GetAllChildren(&GetNode(), true)) n->SetActive(false);
  SceneObjectExtensions::DestroyAllChildren(&GetNode(), true);
}

void MarketingLevels::VisitFields(FieldVisitor& v) {
  Visit(v, "Pieces", Pieces);
  Visit(v, "LengthOffset", LengthOffset);
}

}  // namespace zarn
