/*
 * Builds the HTML page the browser shows after the redirect. One template with CR LF line ends has
 * its placeholders filled from one of two fixed text sets, success or failure, and from a PNG logo
 * embedded as a base64 data address. The template and the logo address are each built once, on
 * first use, and then reused. Every page is a fresh copy of the template.
 */
#include "google/callback_page.h"

#include "google/sign_in_logo.h"
#include "text/base64.h"

namespace orvane {
namespace {

// Written with LF here; page_template() turns the line ends into CR LF.
constexpr std::string_view kPageTemplate = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="no-referrer">
<title>Return to Orvane Bookings</title>
<style>
:root { color-scheme: dark; }
* { box-sizing: border-box; }
body {
  margin: 0;
  min-height: 100vh;
  display: flex;
  align-items: center;
  justify-content: center;
  padding: 32px 20px;
  font-family: Inter, "Segoe UI", system-ui, sans-serif;
  color: #f5f2ff;
  background:
    radial-gradient(circle at 12% 8%, rgba(139, 92, 246, 0.28), transparent 42%),
    radial-gradient(circle at 88% 92%, rgba(236, 72, 153, 0.22), transparent 46%),
    #090a12;
}
.shell { width: 100%; max-width: 960px; display: flex; flex-direction: column; gap: 24px; }
.brand { display: flex; align-items: center; gap: 14px; }
.brand img { width: 48px; height: 48px; }
.brand strong { display: block; font-size: 20px; letter-spacing: 0.02em; }
.brand strong span { color: #c4b5fd; font-weight: 600; letter-spacing: 0.18em; font-size: 13px; }
.brand small { display: block; color: #a8a3c2; font-size: 11px; letter-spacing: 0.16em; }
.card {
  display: grid;
  grid-template-columns: 0.88fr 1.12fr;
  border-radius: 28px;
  background: #11121c;
  border: 1px solid rgba(255, 255, 255, 0.08);
  overflow: hidden;
  box-shadow: 0 30px 80px rgba(0, 0, 0, 0.45);
}
.identity {
  padding: 40px 32px;
  display: flex;
  flex-direction: column;
  align-items: center;
  text-align: center;
  gap: 16px;
  background: linear-gradient(160deg, rgba(139, 92, 246, 0.16), rgba(236, 72, 153, 0.08));
}
.identity .art { width: 192px; height: 192px; }
.identity h2 { margin: 0; font-size: 22px; }
.identity p { margin: 0; color: #c9c4de; line-height: 1.5; }
.product { display: flex; align-items: center; gap: 8px; font-size: 12px; letter-spacing: 0.18em; color: #a8a3c2; }
.dot { width: 8px; height: 8px; border-radius: 50%; background: #81e6bd; }
.content { padding: 44px 40px; display: flex; flex-direction: column; gap: 18px; }
.status {
  align-self: flex-start;
  display: inline-flex;
  align-items: center;
  gap: 8px;
  padding: 6px 14px 6px 10px;
  border-radius: 999px;
  font-size: 14px;
  font-weight: 600;
  color: #81e6bd;
  background: rgba(129, 230, 189, 0.12);
}
.status svg { width: 20px; height: 20px; }
body.error .status { color: #ffb4c2; background: rgba(255, 180, 194, 0.12); }
body.error .dot { background: #ffb4c2; }
h1 { margin: 0; font-size: 34px; line-height: 1.15; }
.description { margin: 0; color: #c9c4de; line-height: 1.6; }
.return {
  display: grid;
  grid-template-columns: auto 1fr;
  column-gap: 14px;
  padding: 18px;
  border-radius: 18px;
  background: rgba(255, 255, 255, 0.04);
  border: 1px solid rgba(255, 255, 255, 0.07);
}
.return svg { grid-row: span 2; width: 28px; height: 28px; color: #c4b5fd; }
.return p { margin: 4px 0 0; color: #a8a3c2; line-height: 1.5; }
.hint { margin: 0; display: flex; align-items: center; gap: 8px; color: #8f8aa8; font-size: 13px; }
.hint svg { width: 16px; height: 16px; }
footer { display: flex; justify-content: space-between; gap: 12px; color: #8f8aa8; font-size: 12px; }
@media (max-width: 680px) {
  .card { grid-template-columns: 1fr; border-radius: 22px; }
  .identity { padding: 28px 24px; }
  .identity .art { width: 110px; height: 110px; }
  .content { padding: 32px 24px; }
  footer { flex-direction: column; align-items: center; text-align: center; }
}
</style>
</head>
<body class="{{STATE}}">
<main class="shell">
<header class="brand">
<img src="{{LOGO}}" alt="">
<div>
<strong>orvane <span>BOOKINGS</span></strong>
<small>YOUR DAY. BEAUTIFULLY ORGANIZED.</small>
</div>
</header>
<section class="card" aria-labelledby="result-title">
<aside class="identity">
<img class="art" src="{{LOGO}}" alt="Orvane Bookings calendar logo">
<h2>Make time for what matters.</h2>
<p>Your appointments, customers and business. Together in one workspace.</p>
<div class="product"><span class="dot"></span>BOOKINGS DESKTOP</div>
</aside>
<div class="content">
<div class="status" role="status">
<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="{{STATUS_PATH}}"/></svg>
{{STATUS}}
</div>
<h1 id="result-title">{{TITLE}}</h1>
<p class="description">{{DESCRIPTION}}</p>
<div class="return">
<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.6" aria-hidden="true"><rect x="3" y="4" width="18" height="13" rx="2"/><path d="M8 21h8M12 17v4"/></svg>
<strong>Return to Orvane Bookings</strong>
<p>{{ACTION}}</p>
</div>
<p class="hint"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" aria-hidden="true"><rect x="5" y="10" width="14" height="11" rx="2"/><path d="M8 10V7a4 4 0 0 1 8 0v3"/></svg>This tab can be safely closed.</p>
</div>
</section>
<footer>
<span>Orvane Bookings for your desktop</span>
<span>Connected to your desktop workspace</span>
</footer>
</main>
</body>
</html>
)PAGE";

// The values that fill one page's placeholders. state becomes the body class, which picks the
// colours in the style sheet, and status_path is SVG path data drawn inside the status icon's
// circle.
struct PageTexts {
  std::string_view state;
  std::string_view status;
  std::string_view title;
  std::string_view description;
  std::string_view action;
  std::string_view status_path;
};

// Used when the request brought the code. The class "success" matches no body rule, so the default
// green status colours apply.
constexpr PageTexts kSuccessTexts{
    "success",
    "Google response received",
    "Welcome back.",
    "Your Google response has been received. Return to the desktop app to finish signing in.",
    "Switch to the app to continue. It will confirm your sign-in and open your workspace.",
    "m8 12 3 3 5-6",
};

// Used for every other request. The class "error" turns on the body.error rules that recolour the
// status pill and the dot.
constexpr PageTexts kFailureTexts{
    "error",
    "Sign-in not completed",
    "Let\u2019s try that again.",
    "This sign-in response could not be accepted. Return to the desktop app and start Google "
    "sign-in again.",
    "Choose Sign in with Google in the app to retry.",
    "m9 9 6 6m0-6-6 6",
};

// Converted once in a function-local static, which C++ initialises exactly once even when several
// threads call at the same time. A reference is handed out, so "a\nb" is stored as "a\r\nb" and
// never built again.
const std::string& page_template() {
  static const std::string kText = [] {
    std::string text;
    for (const char c : kPageTemplate) {
      // The CR is pushed before the LF it precedes, so each line ends in CR LF.
      if (c == '\n') text.push_back('\r');
      text.push_back(c);
    }
    return text;
  }();
  return kText;
}

// Replaces every occurrence. The next search starts just past the inserted value, so a value that
// itself holds the placeholder is not expanded again. {{LOGO}} appears twice, and both are filled.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

// The prefix marks the data as a PNG in base64. The address is built on the first call and reused
// for both img tags of every page.
const std::string& callback_logo_data_address() {
  static const std::string kAddress = "data:image/png;base64," + base64_standard(sign_in_logo_png());
  return kAddress;
}

// One flag picks the whole text set, so a page is wholly success or wholly failure.
std::string render_callback_page(bool success) {
  const PageTexts& texts = success ? kSuccessTexts : kFailureTexts;
  // A copy, so the replacements never change the shared template.
  std::string page = page_template();
  // No value holds a brace, since the base64 alphabet and the fixed texts have none, so the order
  // of the replacements does not change the page. "{{STATUS}}" cannot match inside
  // "{{STATUS_PATH}}", because its closing braces must follow the S directly.
  replace_all(page, "{{LOGO}}", callback_logo_data_address());
  replace_all(page, "{{STATE}}", texts.state);
  replace_all(page, "{{STATUS}}", texts.status);
  replace_all(page, "{{TITLE}}", texts.title);
  replace_all(page, "{{DESCRIPTION}}", texts.description);
  replace_all(page, "{{ACTION}}", texts.action);
  replace_all(page, "{{STATUS_PATH}}", texts.status_path);
  return page;
}

}  // namespace orvane
