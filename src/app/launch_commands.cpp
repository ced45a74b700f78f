#include "app/command_registry.h"

namespace orvane {

void bind_launch_commands(CommandTable&, AppState&) {}

}  // namespace orvane
