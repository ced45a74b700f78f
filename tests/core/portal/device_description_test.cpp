/*
 * Checks that portal_client_info writes exactly four members, in key order, passing the
 * installation id and version through without trimming or altering them.
 */
#include "portal/device_description.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PortalClientInfo, WritesFourMembersInKeyOrderWithTextsUnchanged) {
  const nlohmann::json device = portal_client_info("  Inst-É 7 ", "1.2.3-beta.1+build.5");

  EXPECT_EQ(device.dump(-1, ' ', /*ensure_ascii=*/false),
            R"({"appVersion":"1.2.3-beta.1+build.5","installationId":"  Inst-É 7 ",)"
            R"("mode":"desktop","platform":"windows"})");
}

}  // namespace
}  // namespace orvane
