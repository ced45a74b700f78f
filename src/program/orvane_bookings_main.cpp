// orvane-bookings: the program (see program/bookings_program.h).
#include <cstddef>
#include <span>

#include "program/bookings_program.h"

int main(int argc, char** argv) {
  return orvane::run_bookings(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
