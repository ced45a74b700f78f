/*
 * Builds the portal registration record from the signed-in profile or the data folder's root
 * files, and sends it. signed_in_details reads the profile under the session lock,
 * registration_input adds the workspace's installation identifier and the product version, and
 * register_best_effort sends the record and drops the answer. At launch,
 * start_portal_registration_task holds portal_sync while a spawned task reads the root profile and
 * the bookings copy and registers them.
 */
#include "app/business_registration.h"

#include <memory>
#include <string_view>
#include <utility>

#include "auth/business_profile.h"
#include "auth/owner_session.h"
#include "config/app_config.h"
#include "db/database.h"
#include "db/document_members.h"
#include "files/json_file.h"

namespace orvane {
namespace {

using nlohmann::json;

// A root file as the launch registration sees it: anything but a readable
// JSON object is an empty object.
json root_file_object(const std::filesystem::path& file) {
  // A failed read, a missing file and a non-object value all become an empty object, so the field
  // reads below simply find nothing.
  Result<std::optional<json>> read = read_json_file(file);
  if (!read || !*read || !(*read)->is_object()) return json::object();
  return std::move(**read);
}

// A missing key and a non-string value both give the empty string; for example, a phone stored as
// the number 5551234 becomes "".
std::string text_member(const json& object, std::string_view key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// settings.address and settings.country of the root document copy, null
// where absent, any other value unchanged.
json address_extra(const json& document) {
  // Both keys are always in the result, so the portal gets explicit nulls rather than absent
  // members.
  json extra = {{"address", nullptr}, {"country", nullptr}};
  const auto settings = document.find(kSettingsMember);
  if (settings == document.end() || !settings->is_object()) return extra;
  for (const char* key : {"address", "country"}) {
    // A present value is copied as it is, whatever its type; only an absent key keeps the null.
    if (const auto value = settings->find(key); value != settings->end()) extra[key] = *value;
  }
  return extra;
}

}  // namespace

RegistrationInput registration_input(const AppState& state, const BusinessDetails& details,
                                     std::string email, std::optional<json> extra) {
  return RegistrationInput{.owner_name = details.owner_name,
                           .business = details.business,
                           .category = details.category,
                           .phone = details.phone,
                           .email = std::move(email),
                           .installation_id = state.workspace->installation_id,
                           .app_version = std::string(kProductVersion),
                           .extra = std::move(extra)};
}

Result<BusinessDetails> signed_in_details(AppState& state, const std::string& owner_name) {
  Result<SessionGuard> session = lock_session(state);
  if (!session) return fail(session.error());
  // The folder itself is not used: the check only makes a signed-out session fail before the
  // profile read.
  if (Result<std::filesystem::path> open = require_signed_in(**session); !open) {
    return fail(open.error());
  }
  Result<std::optional<Registration>> profile = read_business_profile(**session);
  if (!profile) return fail(profile.error());
  // A stored profile wins; the fallback below is used only when the reader finds no profile.
  if (*profile) return (*profile)->details;
  return BusinessDetails{
      .owner_name = owner_name, .business = "Orvane Business", .category = "General", .phone = ""};
}

void register_best_effort(const AppState& state, const RegistrationInput& input) {
  [[maybe_unused]] Result<json> ignored = register_with_portal(input, state.network);
}

RegistrationInput launch_registration_input(const AppState& state) {
  const std::filesystem::path& root = state.workspace->data_dir;
  const json profile = root_file_object(root / kRegistrationFileName);
  const json document = root_file_object(root / kBookingsCopyFileName);
  const BusinessDetails details{.owner_name = text_member(profile, "ownerName"),
                                .business = text_member(profile, "business"),
                                .category = text_member(profile, "category"),
                                .phone = text_member(profile, "phone")};
  return registration_input(state, details, text_member(profile, "email"),
                            address_extra(document));
}

void start_portal_registration_task(AppState& state, Runtime& runtime) {
  // try_lock rather than lock, so launch never blocks; if the lock is held, no launch registration
  // runs at all.
  auto syncing = state.workspace->portal_sync.try_lock();
  if (!syncing) return;  // cannot happen before the first command; never wait at launch
  // Shared so the task stays copyable; the guard is released when it ends.
  auto held = std::make_shared<SingleHolderLock<>::Guard>(std::move(*syncing));
  // state is captured by reference, so the AppState must outlive the task.
  runtime.spawn([&state, held] { register_best_effort(state, launch_registration_input(state)); });
}

}  // namespace orvane
