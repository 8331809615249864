/*
 * Builds the UI's draw list from the node trees and, separately, paints such a list into a pixel
 * buffer on the CPU. Build clears the list and has BuildCanvas append one canvas after another;
 * each is laid out first, then Walk goes down its tree, carrying the group state and the clip
 * rectangle from parent to child. Draw lets a graphic write its mesh into the list through a
 * UiMeshBuilder. Overlays are kept in the engine's state and append last, so they land on top.
 * RasterizeUi needs just the finished list and its textures.
 */
#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace zarn {

namespace {
void Draw(Graphic& g, Node& node, const Mat4*& m, float alpha, const Vec4* clip, UiDrawList& out) {
  if (!g.Enabled()) return;
  // Fetched for the first enabled graphic and kept in the caller's pointer, so further graphics of
  // the node reuse it and a node that draws nothing never asks.
  if (!m) m = &node.LocalToWorld();
  UiMeshBuilder b(out, *m, alpha, clip);
  g.Populate(b);
}

void Walk(Node& node, CanvasGroup::State state, bool root, const Vec4* clip, UiDrawList& out) {
  const Mat4* m = nullptr;
  Vec4 ownClip;
  if (auto* rt = node.GetComponent<RectTransform>()) {
    const RectTransform::Parts& parts = rt->GetParts();
    // The root arrives with its state already worked out by BuildCanvas, and it holds the canvas
    // itself, so the nested-canvas test would end the walk at once.
    if (!root) {
      if (parts.canvas) return;  // a nested canvas draws on its own
      state = CanvasGroup::Combine(state, parts.group);
    }
    if (state.alpha <= 0) return;
    for (int i = 0; i < parts.graphicCount; ++i) Draw(*parts.graphics[i], node, m, state.alpha, clip, out);
    // Tested after the node's own graphics are drawn, so a mask clips its descendants but not its
    // own node.
    if (parts.mask && parts.mask->Enabled()) {
      UiRect r = rt->ScreenRect();
      ownClip = {r.x, r.y, r.x + r.width, r.y + r.height};
      // Nested masks intersect. A rectangle {50, 20, 150, 70} inside a clip of {0, 0, 100, 100}
      // leaves {50, 20, 100, 70}.
      if (clip)
        ownClip = {std::max(ownClip.x, clip->x), std::max(ownClip.y, clip->y), std::min(ownClip.z, clip->z),
                   std::min(ownClip.w, clip->w)};
      // Points at a local of this call, which outlives the recursion below.
      clip = &ownClip;
    }
  } else {
    if (!root) {
      if (node.GetComponent<Canvas>()) return;
      state = CanvasGroup::Combine(state, node);
    }
    if (state.alpha <= 0) return;
    node.ForEachComponent([&](Component& c) {
      if (auto* g = dynamic_cast<Graphic*>(&c)) Draw(*g, node, m, state.alpha, clip, out);
    });
  }
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    Node* child = node.Child(i);
    // ActiveSelf is enough here, as the walk gets to a child only through active parents.
    if (child->ActiveSelf()) Walk(*child, state, false, clip, out);
  }
}
}  // namespace

// Appends without clearing, so several canvases can share one list. The screen size is set even
// when the canvas is missing or disabled.
void UiRenderer::BuildCanvas(Node& canvasNode, UiDrawList& out) {
  out.screenWidth = Screen::Width();
  out.screenHeight = Screen::Height();
  auto* canvas = canvasNode.GetComponent<Canvas>();
  if (!canvas || !canvas->IsActiveAndEnabled()) return;
  canvas->Layout();
  Walk(canvasNode, CanvasGroup::Effective(canvasNode), true, nullptr, out);
}

namespace {
// The engine's overlays; each removes itself before it goes.
struct UiOverlays {
  // Not owned; list order is drawing order.
  std::vector<UiOverlay*> items;
};
}  // namespace

void UiRenderer::AddOverlay(Engine& engine, UiOverlay* overlay) {
  auto& items = engine.State<UiOverlays>().items;
  // Adding an overlay again keeps its first place in the order.
  if (std::find(items.begin(), items.end(), overlay) == items.end()) items.push_back(overlay);
}

void UiRenderer::RemoveOverlay(Engine& engine, UiOverlay* overlay) {
  if (UiOverlays* o = engine.FindState<UiOverlays>()) std::erase(o->items, overlay);
}

void UiRenderer::Build(UiDrawList& out) {
  out.Clear();
  out.screenWidth = Screen::Width();
  out.screenHeight = Screen::Height();
  for (Canvas* c : Canvas::All()) BuildCanvas(c->GetNode(), out);
  // DrawOverlay must not add or remove overlays, since the loop runs over the live vector.
  if (const UiOverlays* o = Engine::Get().FindState<UiOverlays>())
    for (UiOverlay* overlay : o->items) overlay->DrawOverlay(out);
}

namespace {
struct Sampler {
  const Texture* tex;
  // Blends the four nearest texels. A texture without pixels counts as white, which leaves the
  // vertex colour unchanged.
  Color Sample(float u, float v) const {
    int w = tex->Width(), h = tex->Height();
    if (w <= 0 || h <= 0) return Color::White();
    // Texel centres sit at half units. With w = 4, u = 0.5 gives x = 1.5, an even mix of texels 1
    // and 2; u = 0 gives -0.5, where floor yields -1 and the clamp repeats texel 0.
    float x = u * w - 0.5f, y = v * h - 0.5f;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto px = [&](int xi, int yi) {
      xi = std::clamp(xi, 0, w - 1);
      yi = std::clamp(yi, 0, h - 1);
      return tex->GetPixel(xi, yi).ToColor();
    };
    Color a = Lerp(px(x0, y0), px(x0 + 1, y0), fx);
    Color b = Lerp(px(x0, y0 + 1), px(x0 + 1, y0 + 1), fx);
    return Lerp(a, b, fy);
  }
};
}  // namespace

void RasterizeUi(const UiDrawList& list, int width, int height, std::vector<uint8_t>& rgba) {
  // A buffer that already has this size keeps its pixels, and the UI is blended over them; added
  // bytes start at zero, which is transparent.
  rgba.resize(static_cast<size_t>(width) * height * 4);
  for (const UiBatch& batch : list.batches) {
    Sampler s{batch.texture};
    for (uint32_t t = batch.firstIndex; t + 3 <= batch.firstIndex + batch.indexCount; t += 3) {
      const UiVertex* a = &list.vertices[list.indices[t]];
      const UiVertex* b = &list.vertices[list.indices[t + 1]];
      const UiVertex* c = &list.vertices[list.indices[t + 2]];
      // Twice the signed area: (0,0), (4,0), (0,4) gives 16. Near-zero triangles are skipped
      // because the weights below divide by it.
      float area = (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
      if (std::fabs(area) < 1e-8f) continue;
      if (area < 0) {  // counter-clockwise from here on
        std::swap(b, c);
        area = -area;
      }
      int minX = std::max(0, static_cast<int>(std::floor(std::min({a->x, b->x, c->x}))));
      int maxX = std::min(width - 1, static_cast<int>(std::ceil(std::max({a->x, b->x, c->x}))));
      int minY = std::max(0, static_cast<int>(std::floor(std::min({a->y, b->y, c->y}))));
      int maxY = std::min(height - 1, static_cast<int>(std::ceil(std::max({a->y, b->y, c->y}))));
      // A pixel centre exactly on an edge shared by two triangles belongs to only one of them.
      auto edge = [](const UiVertex* p, const UiVertex* q, float x, float y, bool& owned) {
        float e = (q->x - p->x) * (y - p->y) - (q->y - p->y) * (x - p->x);
        float dx = q->x - p->x, dy = q->y - p->y;
        // Two triangles with the same winding run along a shared edge in opposite directions, so
        // the tie test holds for one of them. Without it a translucent pixel on the seam would be
        // blended twice.
        owned = e > 0 || (e == 0 && (dy < 0 || (dy == 0 && dx > 0)));
        return e;
      };
      for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
          float px = x + 0.5f, py = y + 0.5f;
          bool o0, o1, o2;
          // Each weight comes from the edge opposite its vertex. For the triangle (0,0), (4,0),
          // (0,4) and pixel (1, 0), centre (1.5, 0.5), they are 0.5, 0.375 and 0.125, which sum to
          // 1.
          float w0 = edge(b, c, px, py, o0) / area;
          float w1 = edge(c, a, px, py, o1) / area;
          float w2 = edge(a, b, px, py, o2) / area;
          if (!o0 || !o1 || !o2) continue;
          float u = w0 * a->u + w1 * b->u + w2 * c->u, v = w0 * a->v + w1 * b->v + w2 * c->v;
          Color tc = s.Sample(u, v);
          Color vc = {(w0 * a->color.r + w1 * b->color.r + w2 * c->color.r) / 255.0f,
                      (w0 * a->color.g + w1 * b->color.g + w2 * c->color.g) / 255.0f,
                      (w0 * a->color.b + w1 * b->color.b + w2 * c->color.b) / 255.0f,
                      (w0 * a->color.a + w1 * b->color.a + w2 * c->color.a) / 255.0f};
          Color src{tc.r * vc.r, tc.g * vc.g, tc.b * vc.b, tc.a * vc.a};
          uint8_t* d = &rgba[(static_cast<size_t>(y) * width + x) * 4];
          float da = d[3] / 255.0f;
          // Source-over with straight alpha, hence the division by oa in mix. White at alpha 0.5
          // over opaque black gives oa = 1 and stores 128; over an empty pixel the colour stays
          // 255 and alpha becomes 128.
          float oa = src.a + da * (1 - src.a);
          auto mix = [&](float sc, uint8_t dc) {
            float r = oa > 0 ? (sc * src.a + dc / 255.0f * da * (1 - src.a)) / oa : 0;
            return static_cast<uint8_t>(Clamp01(r) * 255 + 0.5f);
          };
          d[0] = mix(src.r, d[0]);
          d[1] = mix(src.g, d[1]);
          d[2] = mix(src.b, d[2]);
          d[3] = static_cast<uint8_t>(Clamp01(oa) * 255 + 0.5f);
        }
    }
  }
}

}  // namespace zarn
