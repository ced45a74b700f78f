/*
 * Handles a workspace's business registration: where its folder lives, how its details are read
 * from JSON, cleaned and written back. business_folder names the folder by the SHA-256 hex of the
 * e-mail. The details readers accept an array or an object in kDetailKeys order, and
 * clean_business_details trims and bounds each field. registration_to_json and
 * registration_from_json use the same keys, and read_business_profile reads the file only for a
 * signed-in session.
 */
#include "auth/business_profile.h"

#include <openssl/evp.h>

#include <array>
#include <chrono>

#include "files/json_file.h"
#include "text/hex.h"
#include "text/unicode_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// This order matches the BusinessDetails fields, the array form and the order of the missing-field
// checks.
constexpr std::array<const char*, 4> kDetailKeys = {"ownerName", "business", "category", "phone"};

std::string sha256_hex(std::string_view text) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  // The 32-byte digest becomes a 64-digit hex folder name.
  return to_hex(digest);
}

BusinessDetails details_of(std::array<std::string, 4> texts) {
  return BusinessDetails{std::move(texts[0]), std::move(texts[1]), std::move(texts[2]),
                         std::move(texts[3])};
}

Result<BusinessDetails> details_from_array(const json& value) {
  if (value.size() != kDetailKeys.size()) return fail("expected an array of four texts");
  std::array<std::string, 4> texts;
  for (std::size_t at = 0; at < texts.size(); ++at) {
    if (!value[at].is_string()) return fail("expected an array of four texts");
    texts[at] = value[at].get<std::string>();
  }
  return details_of(std::move(texts));
}

Result<BusinessDetails> details_from_object(const json& value) {
  std::array<std::string, 4> texts;
  for (std::size_t at = 0; at < texts.size(); ++at) {
    const char* key = kDetailKeys[at];
    const auto found = value.find(key);
    // The first missing or non-text key in kDetailKeys order is the one reported; keys beyond the
    // four are ignored.
    if (found == value.end()) return fail(std::string("missing field `") + key + "`");
    if (!found->is_string()) return fail(std::string("`") + key + "` must be a text");
    texts[at] = found->get<std::string>();
  }
  return details_of(std::move(texts));
}

const json* member(const json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool is_whole_non_negative(const json* value) {
  if (value == nullptr || !value->is_number_integer()) return false;
  // Only JSON integers count, so 5.0 is refused even though it is whole. An unsigned number is
  // accepted as is, and a signed one when it is not below zero.
  return value->is_number_unsigned() || value->get<std::int64_t>() >= 0;
}

}  // namespace

fs::path business_folder(const fs::path& root, std::string_view email) {
  return root / kBusinessesFolderName / sha256_hex(email);
}

Result<BusinessDetails> business_details_from_json(const json& value) {
  if (value.is_array()) return details_from_array(value);
  if (value.is_object()) return details_from_object(value);
  return fail("expected an object with ownerName, business, category and phone");
}

Result<std::string> clean_detail_field(std::string_view text, std::size_t max_length,
                                       bool required) {
  std::string trimmed = trim_white_space(text);
  if (required && trimmed.empty()) return fail(kCheckDetailsText);
  // Trimming comes before both checks, so whitespace alone fails a required field and an optional
  // field may come back empty. The limit is compared with scalar_count of the trimmed text, not
  // its byte size.
  if (scalar_count(trimmed) > max_length) return fail(kCheckDetailsText);
  return trimmed;
}

Result<BusinessDetails> clean_business_details(const BusinessDetails& details) {
  // Fields are checked in struct order and the first failure stops. Every failure carries
  // kCheckDetailsText, so the text does not say which field failed.
  Result<std::string> owner_name =
      clean_detail_field(details.owner_name, kMaxOwnerNameLength, true);
  if (!owner_name) return fail(owner_name.error());
  Result<std::string> business =
      clean_detail_field(details.business, kMaxBusinessNameLength, true);
  if (!business) return fail(business.error());
  Result<std::string> category = clean_detail_field(details.category, kMaxCategoryLength, true);
  if (!category) return fail(category.error());
  Result<std::string> phone = clean_detail_field(details.phone, kMaxPhoneLength, false);
  if (!phone) return fail(phone.error());
  return BusinessDetails{std::move(*owner_name), std::move(*business), std::move(*category),
                         std::move(*phone)};
}

std::optional<std::uint64_t> seconds_since_epoch(const Clock& clock) {
  const auto since_epoch = clock.wall_now().time_since_epoch();
  // A wall clock before the epoch gives no value. Otherwise duration_cast drops fractions of a
  // second, so 1.9 s gives 1.
  if (since_epoch.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

nlohmann::ordered_json registration_to_json(const Registration& profile) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["ownerName"] = profile.details.owner_name;
  record["business"] = profile.details.business;
  record["category"] = profile.details.category;
  record["phone"] = profile.details.phone;
  record["email"] = profile.email;
  record["registeredAt"] = profile.registered_at;
  return record;
}

Result<Registration> registration_from_json(const json& value) {
  if (!value.is_object()) return fail(kProfileUnreadableText);
  Result<BusinessDetails> details = details_from_object(value);
  const json* email = member(value, "email");
  const json* registered_at = member(value, "registeredAt");
  // Any failure, including a detail error with its own text, becomes kProfileUnreadableText.
  // registeredAt is read as unsigned only after is_whole_non_negative has accepted it.
  if (!details || email == nullptr || !email->is_string() ||
      !is_whole_non_negative(registered_at)) {
    return fail(kProfileUnreadableText);
  }
  return Registration{std::move(*details), email->get<std::string>(),
                      registered_at->get<std::uint64_t>()};
}

Status write_registration(const fs::path& file, const Registration& profile) {
  return write_json_atomic(file, registration_to_json(profile));
}

Result<std::optional<Registration>> read_business_profile(const OwnerSession& session) {
  // A signed-out session gives no profile without touching the disk. A missing file also gives no
  // profile rather than an error.
  if (!session.signed_in_email) return std::optional<Registration>();
  Result<std::optional<json>> value = read_json_file(session.workspace_dir / kRegistrationFileName);
  if (!value) return fail(value.error());
  if (!value->has_value()) return std::optional<Registration>();
  Result<Registration> profile = registration_from_json(**value);
  if (!profile) return fail(profile.error());
  return std::optional<Registration>(std::move(*profile));
}

}  // namespace orvane
