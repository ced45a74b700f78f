/*
 * Decides when finish_launch stops waiting, and reads or writes the splash time that LaunchState
 * keeps under its poisonable lock. launch_end_at looks at the entered flag, then program_ending,
 * then the splash time, so an entry from the splash wins even when the hand-over is also due.
 */
#include "app/launch_handshake.h"

namespace orvane {

namespace {

// "At least N whole seconds": a part of a second that has passed does not count.
bool whole_seconds_passed(SteadyTime since, SteadyTime now, std::chrono::seconds limit) {
  // Flooring drops the part second: with 7.9 seconds passed the span counts as 7, so the 8-second
  // limit is not met yet; at 8.0 it is.
  return std::chrono::floor<std::chrono::seconds>(now - since) >= limit;
}

}  // namespace

bool hand_over_due(std::optional<SteadyTime> splash_shown_at, SteadyTime started, SteadyTime now) {
  if (splash_shown_at) return whole_seconds_passed(*splash_shown_at, now, kHandOverAfterSplash);
  return whole_seconds_passed(started, now, kHandOverWithoutSplash);
}

Status note_splash_shown(LaunchState& launch, SteadyTime now) {
  auto guard = launch.splash_shown_at.lock();
  if (!guard) return fail(std::string(kPoisonedLockText));
  std::optional<SteadyTime>& shown_at = **guard;
  // Keeping only the first report means a repeated report cannot push the 8-second hand-over
  // later.
  if (!shown_at) shown_at = now;
  return {};
}

Result<std::optional<SteadyTime>> splash_shown_at(LaunchState& launch) {
  auto guard = launch.splash_shown_at.lock();
  if (!guard) return fail(std::string(kPoisonedLockText));
  return **guard;
}

Result<std::optional<LaunchEnd>> launch_end_at(LaunchState& launch, SteadyTime started,
                                               SteadyTime now) {
  if (launch.entered.load()) return LaunchEnd::entered;
  if (launch.program_ending.load()) return LaunchEnd::program_ending;
  Result<std::optional<SteadyTime>> shown = splash_shown_at(launch);
  if (!shown) return fail(shown.error());
  if (hand_over_due(*shown, started, now)) return LaunchEnd::hand_over;
  return std::nullopt;
}

}  // namespace orvane
