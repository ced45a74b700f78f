// The processor an update package must be built for: this program's own.
// Its name is what the update endpoint's {{arch}} and the signature's trusted
// comment say (docs/RELEASING.md); the package itself must be an executable
// whose ELF header a kernel on this processor runs: this build's class (64 or
// 32 bits), byte order and machine. A package for another processor would
// replace the program and then fail to start ("Exec format error").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orvane {

#if defined(__x86_64__)
inline constexpr std::string_view kProcessorName = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kProcessorName = "aarch64";
#else
// No release is built for it: no package passes the checks below.
inline constexpr std::string_view kProcessorName = "unknown";
#endif

inline constexpr const char* kNotAProgramText = "The update package is not a program for this computer.";

// "The update package's signature is not for this computer's processor
// (x86_64)."
std::string signed_for_another_processor_text();

// "The update package is a program for another processor than this
// computer's (x86_64)."
std::string program_for_another_processor_text();

// Whether `package` is an ELF executable (or position-independent
// executable) that runs on this processor: kNotAProgramText when it is no
// ELF executable at all, program_for_another_processor_text() when its class,
// byte order or machine is another build's.
Status check_program_for_this_processor(std::span<const std::uint8_t> package);

}  // namespace orvane
