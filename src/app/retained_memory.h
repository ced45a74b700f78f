// How much freed memory the process keeps. The allocator's defaults keep
// memory freed by each thread in an arena of that thread's (the worker pool
// has one thread per logical processor, the test host's server 32), and
// raise the size from which a block gets pages of its own each time such a
// block is freed, so the 10 MB texts of a booking document and its copies
// soon come from the arenas too and stay there after they are freed. Over a
// day of saves and exports that grew the process by tens of megabytes a save
// (bench/memory).
#pragma once

namespace orvane {

// Called once at start, before any other thread: few arenas, and large
// blocks always on pages of their own, handed back as soon as they are freed.
void limit_retained_memory();

}  // namespace orvane
