// Where the program keeps its files for the current user.
//
// The roaming application-data folder is $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share. The application folder below it is
// named by the application identifier; the workspace data and the web view's
// own storage are two folders side by side in it, so the web view's files can
// never mix with the owner's workspace.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace orvane {

Result<std::filesystem::path> roaming_data_folder();

// <roaming data folder>/<application identifier>
Result<std::filesystem::path> app_folder();

// <application folder>/webview: local storage and caches of the pages.
Result<std::filesystem::path> webview_data_folder();

}  // namespace orvane
