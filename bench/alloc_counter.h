// Counts heap allocations in the benchmark process (one global operator new replacement for all
// benchmark files), so a benchmark can report allocations per steady frame.
#pragma once

#include <cstdint>

namespace zarn::bench {
uint64_t AllocationCount();
}
