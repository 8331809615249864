/*
 * Passes each call straight to the page's JavaScript. Until Module.zarnStorage exists, Ready() is
 * false, Flushes() is 0 and the two requests do nothing.
 */
#include "platform/web/web_storage.h"

#include <emscripten/emscripten.h>

namespace zarn {

// The asynchronous side lives in web/runtime.js (Module.zarnStorage), where the syncs finish.
void WebStorage::Mount(const char* folder) {
  // The script cannot read a C string directly, so UTF8ToString turns the address into one.
  EM_ASM({ Module.zarnMountStorage(UTF8ToString($0)); }, folder);
}

bool WebStorage::Ready() {
  return EM_ASM_INT({ return Module.zarnStorage && Module.zarnStorage.ready ? 1 : 0; });
}

void WebStorage::Flush() {
  EM_ASM({
    if (Module.zarnStorage) Module.zarnStorage.flush();
  });
}

void WebStorage::AskToPersist() {
  EM_ASM({
    if (Module.zarnStorage) Module.zarnStorage.askToPersist();
  });
}

int WebStorage::Flushes() {
  return EM_ASM_INT({ return Module.zarnStorage ? Module.zarnStorage.flushes : 0; });
}

}  // namespace zarn
