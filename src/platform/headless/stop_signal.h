// How the headless host learns that it should stop: SIGTERM or SIGINT, or a
// request from inside the process.
//
// create() blocks both signals for the calling thread, so call it before the
// process starts other threads: they inherit the mask, and the signals then
// wait in a signal descriptor for wait() instead of ending the process.
#pragma once

#include <memory>

#include "base/result.h"

namespace orvane {

class StopSignal {
 public:
  static Result<std::unique_ptr<StopSignal>> create();
  ~StopSignal();

  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Ends wait(), now or when it is next called; safe from any thread.
  void request_stop();

  // Blocks until SIGTERM or SIGINT arrives or request_stop() is called.
  void wait();

 private:
  StopSignal(int signal_fd, int event_fd);

  int signal_fd_;
  int event_fd_;
};

}  // namespace orvane
