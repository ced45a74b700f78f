/*
 * Works out the user's folders from the environment: the data folder comes from XDG_DATA_HOME or
 * HOME, the application folder adds the application identifier, and the web view folder adds
 * "webview". Each step passes on the failure of the step below it.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <string>

#include "config/app_config.h"

namespace orvane {
namespace {

// An environment value that names an absolute folder, or an empty path.
std::filesystem::path absolute_folder_from(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path folder(value);
  // A relative value such as "data" gives the empty path, so the caller moves on to the next
  // variable.
  return folder.is_absolute() ? folder : std::filesystem::path();
}

}  // namespace

Result<std::filesystem::path> roaming_data_folder() {
  if (auto xdg = absolute_folder_from("XDG_DATA_HOME"); !xdg.empty()) return xdg;
  if (auto home = absolute_folder_from("HOME"); !home.empty()) {
    // With HOME=/home/u and no usable XDG_DATA_HOME, this gives /home/u/.local/share.
    return home / ".local" / "share";
  }
  return fail("Cannot find the user's data folder: neither XDG_DATA_HOME nor HOME names one.");
}

Result<std::filesystem::path> app_folder() {
  auto roaming = roaming_data_folder();
  if (!roaming) return roaming;
  return *roaming / std::string(kAppIdentifier);
}

Result<std::filesystem::path> webview_data_folder() {
  auto app = app_folder();
  if (!app) return app;
  return *app / "webview";
}

}  // namespace orvane
