// The timing of the launch hand-over. The main page's finish_launch waits
// until the owner has entered from the splash or the hand-over is due, and
// then shows the main window itself:
//   - 8 whole seconds after the splash page reported that it had painted, or
//   - 15 whole seconds after finish_launch began, while the splash never did.
// Once the splash has reported, only the 8 seconds count, even when that
// comes later than the 15.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "app/launch_state.h"
#include "base/clock.h"
#include "base/result.h"

namespace orvane {

inline constexpr std::chrono::seconds kHandOverAfterSplash{8};
inline constexpr std::chrono::seconds kHandOverWithoutSplash{15};
// How often finish_launch looks again while it waits.
inline constexpr std::chrono::milliseconds kLaunchCheckInterval{50};

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

using SteadyTime = std::chrono::steady_clock::time_point;

// Whether finish_launch, begun at `started`, hands over at `now`.
bool hand_over_due(std::optional<SteadyTime> splash_shown_at, SteadyTime started, SteadyTime now);

// Records `now` as the splash's first report; a later report changes nothing.
// Answers the poisoned-lock text when the splash time cannot be reached.
Status note_splash_shown(LaunchState& launch, SteadyTime now);

// The splash's first report, if any; the poisoned-lock text when it cannot
// be read.
Result<std::optional<SteadyTime>> splash_shown_at(LaunchState& launch);

enum class LaunchEnd { entered, hand_over, program_ending };

// How the wait of a finish_launch begun at `started` stands at `now`: its end
// once the owner has entered from the splash, the program is ending or the
// hand-over is due; none while it waits on. finish_launch looks again every
// kLaunchCheckInterval. Fails with the poisoned-lock text when the splash time
// cannot be read.
Result<std::optional<LaunchEnd>> launch_end_at(LaunchState& launch, SteadyTime started,
                                               SteadyTime now);

}  // namespace orvane
