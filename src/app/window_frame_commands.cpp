#include "app/command_registry.h"

namespace orvane {

void bind_window_frame_commands(CommandTable&, AppState&) {}

}  // namespace orvane
