/*
 * Fills the table by asking the platform for each listed function under its gl name; only the
 * first miss is logged, but the lookups go on, so later pointers are still set.
 */
#include "engine/render/gl/gl_api.h"

#include <string>

#include "engine/log/log.h"

namespace zarn::gl {

bool Api::Load(void* (*getProcAddress)(const char*)) {
  bool ok = true;
#define ZARN_GL_LOAD(type, name)                                                 \
  name = reinterpret_cast<type>(getProcAddress("gl" #name));                     \
  if (!name && ok) {                                                             \
    Log::Error("Render", std::string("GL function gl") + #name + " is missing"); \
    ok = false;                                                                  \
  }
  ZARN_GL_FUNCTIONS(ZARN_GL_LOAD)
#undef ZARN_GL_LOAD
  return ok;
}

}  // namespace zarn::gl
