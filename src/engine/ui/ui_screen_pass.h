// The UI canvas's draw list as the renderer's screen pass: what every runner (desktop, web, the
// screenshot tool) hands to RenderSystem::SetScreenPass. The vertex layouts match, so vertices pass
// through as bytes for the GPU; only the few batches are copied.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/render/render_system.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_renderer.h"

namespace zarn {

static_assert(sizeof(UiVertex) == sizeof(ScreenVertex) &&
              offsetof(UiVertex, u) == offsetof(ScreenVertex, u) &&
              offsetof(UiVertex, color) == offsetof(ScreenVertex, color));

class UiScreenPass {
 public:
  ScreenGeometry operator()() {
    UiRenderer::Build(_list);
    _batches.clear();
    for (const UiBatch& b : _list.batches) _batches.push_back({b.texture, b.firstIndex, b.indexCount});
    return {reinterpret_cast<const ScreenVertex*>(_list.vertices.data()),
            _list.vertices.size(),
            _list.indices.data(),
            _list.indices.size(),
            _batches.data(),
            _batches.size()};
  }

 private:
  UiDrawList _list;
  std::vector<ScreenBatch> _batches;
};

}  // namespace zarn
