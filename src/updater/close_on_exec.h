// Keeping this process's descriptors out of a program it starts (Linux):
// every descriptor from a first one up is marked close-on-exec, so that an
// exec passes on only those below it.
//
// mark_close_on_exec_from and mark_close_on_exec_one_by_one make only
// async-signal-safe calls, so a forked child may use them before its exec;
// the limit they need is read before the fork, with descriptor_limit().
#pragma once

namespace orvane {

// One past the highest descriptor this process may open now (its soft limit
// on open files). Not async-signal-safe.
int descriptor_limit();

// Marks every descriptor from `first` up close-on-exec: at once where the
// system can (close_range with CLOSE_RANGE_CLOEXEC, Linux 5.11 and later),
// else each open one below `limit`, one by one. Older kernels refuse the call
// with EINVAL (5.9, 5.10) or ENOSYS; any refusal takes the second way.
void mark_close_on_exec_from(int first, int limit);

// Marks each open descriptor from `first` below `limit` close-on-exec, one
// call per descriptor; numbers that are not open are passed over.
void mark_close_on_exec_one_by_one(int first, int limit);

}  // namespace orvane
