/*
 * Builds the ad network's status text and puts it on a full-screen panel made in code from plain
 * nodes. Show first hides any earlier screen, then creates a canvas with a panel and a label, and
 * keeps a Ref to the root in per-engine state; Hide and IsShown work from that Ref. The text is a
 * snapshot taken by Show, so later changes in the network appear only after another Show.
 */
#include "sdk/ads/mediation_debugger.h"

#include <cstdio>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_events.h"
#include "sdk/ads/test_ad_network.h"
#include "sdk/build_settings.h"

namespace zarn::sdk {

namespace {

// The panel: swallows every tap and closes on one.
class MediationDebuggerPanel : public Component, public PointerClickHandler {
  ZARN_COMPONENT(MediationDebuggerPanel)
 public:
  void OnPointerClick(PointerEventData&) override { MediationDebugger::Hide(); }
};
ZARN_REGISTER_COMPONENT(MediationDebuggerPanel);

// The screen shown in the current engine.
struct Shown {
  // A Ref rather than a raw pointer, so a screen destroyed together with its scene reads as empty.
  Ref<Node> node;
};
Ref<Node>& Screen() { return Engine::Get().State<Shown>().node; }

// Stretches the node over its parent: the anchors sit at the parent's corners and the zero size
// delta adds nothing to that area.
RectTransform* Fill(Node* n) {
  auto* rt = n->AddComponent<RectTransform>();
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetSizeDelta({0, 0});
  return rt;
}

const char* Yes(bool b) { return b ? "yes" : "no"; }

}  // namespace

std::string MediationDebugger::Text() {
  std::string t = "<b>Mediation Debugger</b>  (test ad network)\n\n";
  t += std::string("SDK initialised: ") + Yes(TestAdNetwork::IsInitialized()) + "\n";
  t += std::string("User consent: ") + Yes(TestAdNetwork::HasUserConsent()) + "\n";
  t += "SDK key: " + MaskSecret(build::kAdSdkKey) + "\n\n";
  t += "Interstitial " + std::string(build::kInterstitialAdUnit) + ": " +
       (TestAdNetwork::IsInterstitialReady(build::kInterstitialAdUnit) ? "ready" : "not ready") + "\n";
  t += "Rewarded " + std::string(build::kRewardedAdUnit) + ": " +
       (TestAdNetwork::IsRewardedAdReady(build::kRewardedAdUnit) ? "ready" : "not ready") + "\n";
  const TestAdNetwork::BannerState& b = TestAdNetwork::Banner();
  t += "Banner " + std::string(build::kBannerAdUnit) + ": created " + Yes(b.created) + ", loaded " +
       Yes(b.loaded) + ", visible " + Yes(b.visible) + "\n\n";
  const TestAdScript& s = TestAdNetwork::Script();
  char buf[160];
  // snprintf keeps at most 159 characters and the terminator, so extreme script values shorten the
  // line rather than overrun buf.
  std::snprintf(buf, sizeof buf,
                "Fill rate %.2f, load latency %.2f s, interstitial %.1f s, rewarded %.1f s\n", s.fillRate,
                s.loadLatency, s.interstitialDuration, s.rewardedDuration);
  t += buf;
  t += "\nTap to close";
  return t;
}

bool MediationDebugger::IsShown() { return static_cast<bool>(Screen()); }

void MediationDebugger::Hide() {
  if (Node* n = Screen().Get()) {
    n->SetActive(false);
    Engine::Get().Destroy(n);
  }
  Screen() = {};
}

void MediationDebugger::Show() {
  Hide();
  Engine& engine = Engine::Get();
  Node* root = engine.CreateNode("MediationDebugger");
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SortingOrder = 1000;  // over the game and the developer console
  root->AddComponent<GraphicRaycaster>();
  Node* panel = engine.CreateNode("Panel", root);
  Fill(panel);
  panel->AddComponent<Image>()->SetColor({0.06f, 0.07f, 0.1f, 0.96f});
  panel->AddComponent<MediationDebuggerPanel>();
  Node* label = engine.CreateNode("Text", panel);
  RectTransform* rt = Fill(label);
  // With stretched anchors the delta is relative to the panel: on a 1080 by 1920 panel the label
  // is 1000 by 1760.
  rt->SetSizeDelta({-80, -160});
  // Qualified because Text alone names this class's static function here.
  auto* text = label->AddComponent<zarn::Text>();
  text->FontSize = 34;
  text->Alignment = UiAlignment::UpperLeft;
  text->SetColor({0.9f, 0.93f, 0.97f, 1});
  // The label lies over the panel and would otherwise be hit in its place.
  text->SetRaycastTarget(false);
  text->SetText(Text());
  Screen() = Ref<Node>(root);
}

}  // namespace zarn::sdk
