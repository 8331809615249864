#include "sdk/common/advertising_id.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/prefs/prefs.h"
#include "sdk/common/main_thread.h"
#include "sdk/common/secrets.h"

namespace zarn::sdk {
namespace {

struct State {
  double latency = 0.2;
  std::string failure;
  std::optional<std::string> id;
};

State& S() {
  static State s;
  return s;
}

std::string NewIdentifier() {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
  uint64_t a = gen(), b = gen();
  char buf[40];
  // Lays the bits out as a version 4 UUID: the literal 4 is the version, and 0x8000 makes the
  // fourth group start with 8, 9, a or b.
  std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return buf;
}

}  // namespace

void AdvertisingId::RequestAsync(Answer answer) {
  std::string failure = S().failure;
  std::optional<std::string> given = S().id;
  if (const char* env = std::getenv("ZARN_ADVERTISING_ID"); !given && env && *env) given = env;
  MainThread::Post(
      [answer = std::move(answer), failure, given] {
        if (!failure.empty()) return answer("", false, failure);
        std::string id = given ? *given : Prefs::GetString(PrefKey, "");
        if (!given && id.empty()) {
          id = NewIdentifier();
          Prefs::SetString(PrefKey, id);
        }
        Secrets::Add(id);
        answer(id, true, "");
      },
      S().latency);
}

void AdvertisingId::SetLatencyForTests(double seconds) { S().latency = seconds; }
void AdvertisingId::SetFailureForTests(std::string error) { S().failure = std::move(error); }
void AdvertisingId::SetIdForTests(std::optional<std::string> id) { S().id = std::move(id); }
void AdvertisingId::Reset() { S() = State{}; }

}  // namespace zarn::sdk
