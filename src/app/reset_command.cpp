#include "app/command_registry.h"

namespace orvane {

void bind_reset_command(CommandTable&, AppState&) {}

}  // namespace orvane
