// Business workspace folders and the business profile.
//
// Every business on this computer has its own folder below the data folder:
// businesses/<64 lower-case hex digits of SHA-256 of the normalised e-mail>.
// The folder's existence is the only record that the business exists. Beside
// the account files it holds registration.json, the business profile: the
// details the owner typed, the owner's e-mail and the registration time.
//
// Nothing here takes a lock: callers hold the session lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/owner_session_state.h"
#include "base/clock.h"
#include "base/result.h"

namespace orvane {

inline constexpr const char* kBusinessesFolderName = "businesses";
inline constexpr const char* kRegistrationFileName = "registration.json";
inline constexpr const char* kCheckDetailsText = "Check your owner and business details.";
inline constexpr const char* kProfileUnreadableText = "Cannot read the business profile.";

// Limits of the cleaned details, in characters (Unicode scalar values).
inline constexpr std::size_t kMaxOwnerNameLength = 100;
inline constexpr std::size_t kMaxBusinessNameLength = 80;
inline constexpr std::size_t kMaxCategoryLength = 80;
inline constexpr std::size_t kMaxPhoneLength = 50;

// The details the owner types at registration.
struct BusinessDetails {
  std::string owner_name;
  std::string business;
  std::string category;
  std::string phone;

  bool operator==(const BusinessDetails&) const = default;
};

// The business profile, registration.json.
struct Registration {
  BusinessDetails details;
  std::string email;            // the owner's normalised e-mail
  std::uint64_t registered_at;  // whole seconds since 1970-01-01 UTC

  bool operator==(const Registration&) const = default;
};

// root/businesses/<key of `email`>; `email` is already normalised. Touches
// no file.
std::filesystem::path business_folder(const std::filesystem::path& root, std::string_view email);

// The details of a command argument: an object with the four texts ownerName,
// business, category and phone (other keys ignored), or an array of exactly
// four texts in that order. Otherwise the reason, for the invalid-args text.
Result<BusinessDetails> business_details_from_json(const nlohmann::json& value);

// `text` trimmed of White_Space, or kCheckDetailsText when it is empty
// although `required`, or longer than `max_length` characters.
Result<std::string> clean_detail_field(std::string_view text, std::size_t max_length,
                                       bool required);

// Every field cleaned in the order owner name, business, category, phone;
// the first failure stops.
Result<BusinessDetails> clean_business_details(const BusinessDetails& details);

// Whole seconds since 1970 by the clock's wall time; none before 1970.
std::optional<std::uint64_t> seconds_since_epoch(const Clock& clock);

// The stored form: the six keys ownerName, business, category, phone, email,
// registeredAt in that order.
nlohmann::ordered_json registration_to_json(const Registration& profile);

// kProfileUnreadableText unless `value` is an object with all six keys of
// the right types (registeredAt a non-negative whole number); other keys
// are ignored.
Result<Registration> registration_from_json(const nlohmann::json& value);

Status write_registration(const std::filesystem::path& file, const Registration& profile);

// The open workspace's profile: none when nobody is signed in or the file is
// missing; the reader's texts or kProfileUnreadableText when it cannot be
// used.
Result<std::optional<Registration>> read_business_profile(const OwnerSession& session);

}  // namespace orvane
