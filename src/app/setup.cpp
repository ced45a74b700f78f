#include "app/setup.h"

#include "platform/user_folders.h"

namespace orvane {

Result<std::unique_ptr<Workspace>> setup_app() {
  auto app = app_folder();
  if (!app) return fail(app.error());
  auto workspace = std::make_unique<Workspace>();
  workspace->data_dir = *app / "workspace";
  return workspace;
}

}  // namespace orvane
