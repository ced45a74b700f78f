#include "app/retained_memory.h"

#include <malloc.h>

namespace orvane {
namespace {

// Two arenas: the main thread's and one shared by every other thread.
constexpr int kArenas = 2;
// Blocks from this size on get pages of their own, and the size stays put.
constexpr int kOwnPagesFrom = 1 << 20;

}  // namespace

void limit_retained_memory() {
  mallopt(M_ARENA_MAX, kArenas);
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
}

}  // namespace orvane
