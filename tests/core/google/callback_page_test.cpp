/*
 * Checks the HTML page the loopback listener sends to the browser. The success and failure
 * variants each carry their own texts and icon and none of the other's. Both are complete pages
 * with CRLF line ends, no '{{', no script, no 'http' anywhere, and the logo embedded twice as a
 * data address.
 */
#include "google/callback_page.h"

#include <gtest/gtest.h>

#include <string>

#include "google/sign_in_logo.h"
#include "text/base64.h"

namespace orvane {
namespace {

// Each search starts one past the last hit, so overlapping matches count too. For a one-character
// needle this is a plain count.
std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t found = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++found;
  }
  return found;
}

TEST(RenderCallbackPage, SuccessPageCarriesTheSuccessTexts) {
  const std::string page = render_callback_page(true);
  EXPECT_NE(page.find("<body class=\"success\">"), std::string::npos);
  EXPECT_NE(page.find("Google response received"), std::string::npos);
  EXPECT_NE(page.find("<h1 id=\"result-title\">Welcome back.</h1>"), std::string::npos);
  EXPECT_NE(page.find("Your Google response has been received. Return to the desktop app to "
                      "finish signing in."),
            std::string::npos);
  EXPECT_NE(page.find("Switch to the app to continue. It will confirm your sign-in and open your "
                      "workspace."),
            std::string::npos);
  EXPECT_NE(page.find("<path d=\"m8 12 3 3 5-6\"/>"), std::string::npos);
  // No failure heading text may appear in the success page, just as the failure test below rules
  // out the success heading.
  EXPECT_EQ(page.find("Let\u2019s try"), std::string::npos);
}

TEST(RenderCallbackPage, FailurePageCarriesTheFailureTexts) {
  const std::string page = render_callback_page(false);
  EXPECT_NE(page.find("<body class=\"error\">"), std::string::npos);
  EXPECT_NE(page.find("Sign-in not completed"), std::string::npos);
  EXPECT_NE(page.find("<h1 id=\"result-title\">Let\xE2\x80\x99s try that again.</h1>"),
            std::string::npos);
  EXPECT_NE(page.find("This sign-in response could not be accepted. Return to the desktop app "
                      "and start Google sign-in again."),
            std::string::npos);
  EXPECT_NE(page.find("Choose Sign in with Google in the app to retry."), std::string::npos);
  EXPECT_NE(page.find("<path d=\"m9 9 6 6m0-6-6 6\"/>"), std::string::npos);
  EXPECT_EQ(page.find("Welcome back."), std::string::npos);
}

TEST(RenderCallbackPage, IsSelfContainedWithCrLfLineEnds) {
  for (const bool success : {true, false}) {
    const std::string page = render_callback_page(success);
    EXPECT_TRUE(page.starts_with("<!doctype html>\r\n<html lang=\"en\">\r\n"));
    // Every LF must belong to a CRLF pair. The two counts are equal only when no bare LF is left.
    EXPECT_EQ(count(page, "\n"), count(page, "\r\n"));
    EXPECT_EQ(page.find("{{"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos) << "the page loads nothing from elsewhere";
    // Exactly two image sources carry the inline logo, so the page needs no image fetch of its
    // own.
    EXPECT_EQ(count(page, "src=\"" + callback_logo_data_address() + "\""), 2u);
    EXPECT_NE(page.find("<title>Return to Orvane Bookings</title>"), std::string::npos);
    EXPECT_NE(page.find("This tab can be safely closed."), std::string::npos);
    EXPECT_NE(page.find("Connected to your desktop workspace"), std::string::npos);
  }
}

// The header check first makes sure the logo bytes are a PNG. The data address must then use the
// standard alphabet with padding, not the url form.
TEST(CallbackLogo, IsThePngAsAStandardBase64DataAddress) {
  const std::string_view png = sign_in_logo_png();
  ASSERT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(callback_logo_data_address(), "data:image/png;base64," + base64_standard(png));
}

}  // namespace
}  // namespace orvane
