// A fixture holding the program's whole command table, built as the program
// builds it, for the suites that look at the table or judge calls against it.
#pragma once

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_registry.h"
#include "app/command_table.h"
#include "app/runtime.h"
#include "core/app/command_harness.h"

namespace orvane::testing_support {

class StandardCommandTable : public ::testing::Test {
 protected:
  ClockOnlyDesktop desktop_;
  AppState state_{desktop_};
  Runtime runtime_{1, 1};
  CommandTable table_ = standard_command_table(state_, runtime_).value();
};

}  // namespace orvane::testing_support
