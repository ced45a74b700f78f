/*
 * Hands the command-line arguments to orvane::run as a span and returns its exit status.
 */
#include <cstddef>
#include <span>

#include "app/run.h"

int main(int argc, char** argv) {
  return orvane::run(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
