#!/usr/bin/env bash
# Builds the WebAssembly copies of the libraries the game links, into build/web-deps (cached: a
# stamp per library names the source version, so a second run does nothing):
#   Bullet (LinearMath, BulletCollision, BulletDynamics) from Debian's own source package, with the
#   desktop's float settings; stb's implementations from Debian's libstb-dev headers; a pkg-config
#   file for each and a CMake package file for nlohmann_json's headers, so the web build finds them
#   the way the desktop build finds the system's.
# The Debian sources entry lives in a private apt folder: the machine's apt configuration is not
# touched.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps=${ZARN_WEB_DEPS:-$root/build/web-deps}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$deps"/{lib/pkgconfig,include,src,cmake}
flags=(-O2 -DNDEBUG)

bullet_version=$(dpkg-query -W -f='${Version}' libbullet-dev 2>/dev/null || true)
if [ ! -f "$deps/bullet.stamp" ] || [ "$(cat "$deps/bullet.stamp")" != "$bullet_version" ]; then
  apt_dir=$deps/apt
  mkdir -p "$apt_dir"/{parts,lists/partial}
  # The system's Debian entries, as source entries.
  sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt_dir/parts/debian-src.sources"
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
            -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  # As root apt downloads as its _apt user, who cannot write into this folder; download as root.
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
  mkdir -p "$apt_dir/cache/archives/partial"
  echo "web-deps: fetching Debian's bullet source"
  apt-get "${apt_opts[@]}" -qq update
  rm -rf "$deps/src/bullet" && mkdir -p "$deps/src/bullet"
  (cd "$deps/src/bullet" && apt-get "${apt_opts[@]}" -qq source "bullet=${bullet_version}" >/dev/null 2>&1 ||
     apt-get "${apt_opts[@]}" -qq source bullet >/dev/null)
  src=$(find "$deps/src/bullet" -maxdepth 1 -mindepth 1 -type d | head -1)
  [ -f "$src/src/btBulletDynamicsAll.cpp" ] || { echo "web-deps: no Bullet source in $deps/src/bullet" >&2; exit 1; }
  echo "web-deps: compiling Bullet for WebAssembly"
  rm -rf "$deps/include/bullet" && mkdir -p "$deps/include/bullet"
  (cd "$src/src" && find LinearMath BulletCollision BulletDynamics -name '*.h' -exec cp --parents {} "$deps/include/bullet" \;)
  cp "$src/src/btBulletCollisionCommon.h" "$src/src/btBulletDynamicsCommon.h" "$deps/include/bullet/"
  for lib in LinearMath BulletCollision BulletDynamics; do
    em++ "${flags[@]}" -w -I"$src/src" -c "$src/src/bt${lib}All.cpp" -o "$deps/src/bt${lib}All.o" &
  done
  wait
  for lib in LinearMath BulletCollision BulletDynamics; do
    rm -f "$deps/lib/lib$lib.a"
    emar rcs "$deps/lib/lib$lib.a" "$deps/src/bt${lib}All.o"
  done
  cat >"$deps/lib/pkgconfig/bullet.pc" <<PC
prefix=$deps
Name: bullet
Description: Bullet physics for WebAssembly (Debian source $bullet_version)
Version: ${bullet_version%%+*}
Cflags: -I\${prefix}/include/bullet
Libs: -L\${prefix}/lib -lBulletDynamics -lBulletCollision -lLinearMath
PC
  echo "$bullet_version" >"$deps/bullet.stamp"
fi

stb_version=$(dpkg-query -W -f='${Version}' libstb-dev)
if [ ! -f "$deps/stb.stamp" ] || [ "$(cat "$deps/stb.stamp")" != "$stb_version" ]; then
  echo "web-deps: compiling stb for WebAssembly"
  rm -rf "$deps/include/stb" && cp -r /usr/include/stb "$deps/include/stb"
  cat >"$deps/src/stb_impl.c" <<'C'
// The implementations Debian's libstb carries, for the WebAssembly build.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
// Debian ships stb_vorbis as one header: the implementation unless STB_VORBIS_HEADER_ONLY.
#include <stb_vorbis.h>
C
  emcc "${flags[@]}" -I"$deps/include/stb" -c "$deps/src/stb_impl.c" -o "$deps/src/stb_impl.o"
  rm -f "$deps/lib/libstb.a"
  emar rcs "$deps/lib/libstb.a" "$deps/src/stb_impl.o"
  cat >"$deps/lib/pkgconfig/stb.pc" <<PC
prefix=$deps
Name: stb
Description: stb for WebAssembly (Debian libstb-dev $stb_version)
Version: 0
Cflags: -I\${prefix}/include/stb
Libs: -L\${prefix}/lib -lstb
PC
  echo "$stb_version" >"$deps/stb.stamp"
fi

# Emscripten 3.1.6's libc++ has coroutines only as <experimental/coroutine>; clang 14 takes the
# experimental names when std's are these aliases.
mkdir -p "$deps/include/compat"
cat >"$deps/include/compat/coroutine.new" <<'H'
// <coroutine> for Emscripten 3.1.6's libc++, which has only <experimental/coroutine>.
#pragma once
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
H
# Its <charconv> parses integers only and its <bit> lacks bit_cast: the C++17/20 pieces the engine
# uses, over the C library and the compiler's builtin.
cat >"$deps/include/compat/charconv.new" <<'H'
// <charconv> with floating-point from_chars, which Emscripten 3.1.6's libc++ lacks.
#pragma once
#include_next <charconv>
#include <cerrno>
#include <cstdlib>
#include <string>
namespace std {
template <class T>
inline from_chars_result __zarn_from_chars_float(const char* first, const char* last, T& value) {
  if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n')
    return {first, errc::invalid_argument};
  std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  long double v = std::strtold(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE) return {ptr, errc::result_out_of_range};
  value = static_cast<T>(v);
  return {ptr, errc{}};
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return __zarn_from_chars_float(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return __zarn_from_chars_float(first, last, value);
}
}  // namespace std
H
cat >"$deps/include/compat/bit.new" <<'H'
// <bit> with bit_cast, which Emscripten 3.1.6's libc++ lacks.
#pragma once
#include_next <bit>
#include <type_traits>
namespace std {
#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}
#endif
}  // namespace std
H
# Replaced only when changed: a new timestamp would rebuild the whole game.
for h in coroutine charconv bit; do
  if cmp -s "$deps/include/compat/$h.new" "$deps/include/compat/$h"; then rm "$deps/include/compat/$h.new"
  else mv "$deps/include/compat/$h.new" "$deps/include/compat/$h"; fi
done

if [ ! -f "$deps/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]; then
  rm -rf "$deps/include/nlohmann" && cp -r /usr/include/nlohmann "$deps/include/nlohmann"
  mkdir -p "$deps/cmake/nlohmann_json"
  json_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")/\1/p' /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
  cat >"$deps/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<CM
# nlohmann_json's headers, copied away from /usr/include so the web build never sees host headers.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$deps/include")
endif()
CM
  printf 'set(PACKAGE_VERSION "%s")\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n' "${json_version:-3}" \
    >"$deps/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake"
fi
