// Opens web addresses in the user's browser through the desktop's opener
// program, started with an argument vector (never through a shell).
#pragma once

#include "platform/desktop.h"

namespace orvane {

class XdgOpener final : public Opener {
 public:
  // Any thread. Refuses everything but http and https addresses.
  Status open_url(std::string_view url) override;
};

}  // namespace orvane
