// orvane-headless: the core and its pages behind the loopback test host.
// Prints {"url":...,"token":...} as its first line once it listens, then runs
// until SIGTERM or SIGINT.
#include <iostream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_core.h"
#include "platform/headless/headless_layer.h"
#include "program/program_umask.h"

namespace {

constexpr int kBadArgumentsStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  // As orvane-bookings does, so that the core stores the same modes here.
  orvane::use_program_umask();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = orvane::parse_headless_options(args);
  if (!options) {
    std::cerr << "orvane-headless: " << options.error().text() << '\n'
              << orvane::kHeadlessUsage << '\n';
    return kBadArgumentsStatus;
  }
  orvane::UpdaterSeams updater = options->updater;
  auto layer = orvane::HeadlessLayer::create(std::move(*options));
  if (!layer) {
    std::cerr << "orvane-headless: " << layer.error().text() << '\n';
    return orvane::kStartupFailureStatus;
  }
  nlohmann::ordered_json first_line{{"url", (*layer)->url()}, {"token", (*layer)->token()}};
  std::cout << first_line.dump() << std::endl;
  return orvane::run_core(**layer, (*layer)->network_seams(), std::move(updater));
}
