// The names of the booking document's members, spelled once: the shop
// settings, the four record collections (each also the name of its table,
// document_layout.h) and the three members the extension record keeps whole.
#pragma once

namespace orvane {

inline constexpr const char* kSettingsMember = "settings";

inline constexpr const char* kAppointmentsMember = "appointments";
inline constexpr const char* kClientsMember = "clients";
inline constexpr const char* kStaffMember = "staff";
inline constexpr const char* kServicesMember = "services";

inline constexpr const char* kRolesMember = "roles";
inline constexpr const char* kRoleColorsMember = "roleColors";
inline constexpr const char* kWaitlistMember = "waitlist";

}  // namespace orvane
