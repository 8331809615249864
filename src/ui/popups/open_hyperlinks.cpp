/*
 * Turns a click into opening a link: Awake settles which Text to ask, and OnPointerClick looks up
 * the clicked position in it.
 */
#include "ui/popups/open_hyperlinks.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/ui/text.h"
#include "util/native_bridge.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(OpenHyperlinks);

void OpenHyperlinks::VisitFields(FieldVisitor& v) { Visit(v, "LinkText", LinkText); }

void OpenHyperlinks::Awake() {
  if (!LinkText) LinkText = GetNode().GetComponent<Text>();
}

void OpenHyperlinks::OnPointerClick(PointerEventData& e) {
  Text* text = LinkText.Get();
  if (!text) return;
  const std::string link = text->FindIntersectingLink(e.position);
  // An empty result means the click met no link.
  if (!link.empty()) UrlOpener::OpenURL(link);
}

}  // namespace zarn
