// The browser's redirect back from Google as the sign-in's loopback listener
// receives it: a whole connection's bytes, read by the HTTP library, judged
// by the callback rules and answered with the result page. The request
// target is also judged directly, as bytes the library would not pass on,
// and the address and form readers it rests on must agree with their
// writers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/in_process_http.h"
#include "google/callback_listener.h"
#include "google/callback_query.h"
#include "google/form_encoding.h"
#include "google/web_address.h"
#include "text/utf8_text.h"

namespace {

using namespace orvane;

// A state of the form the sign-in makes (43 base64url characters).
constexpr std::string_view kState = "Xq3vR0bJ8wLkT2mN5pA7cY1dF4gH6jK9sU0eW2iO3zB";

void check(bool promise_holds) {
  if (!promise_holds) std::abort();
}

// A code is answered only for this sign-in's state, and is never empty nor
// anything but UTF-8.
void check_result(const CallbackResult& result) {
  if (const auto* code = std::get_if<CallbackCode>(&result)) {
    check(!code->code.empty() && is_valid_utf8(code->code));
  }
}

fuzz::InProcessServer& listener_server() {
  static fuzz::InProcessServer* server = [] {
    auto* made = new fuzz::InProcessServer;
    made->set_pre_routing_handler([](const httplib::Request& request,
                                     httplib::Response& response) {
      const CallbackResult result = judge_callback_request(request.method, request.target, kState);
      check_result(result);
      const HttpReply reply = callback_reply(std::holds_alternative<CallbackCode>(result));
      response.status = reply.status;
      for (const auto& [name, value] : reply.headers) response.set_header(name, value);
      response.body = reply.body;
      return httplib::Server::HandlerResponse::Handled;
    });
    return made;
  }();
  return *server;
}

// Normalising twice gives what normalising once gave.
void check_address_normal_form(std::string_view target) {
  const auto address = parse_web_address("http://127.0.0.1" + std::string(target));
  if (!address) return;
  const std::string once = to_text(*address);
  const auto again = parse_web_address(once);
  check(again.has_value() && to_text(*again) == once);
}

// Writing decoded pairs and decoding them again gives the same pairs.
void check_form_round_trip(std::string_view query) {
  const std::vector<FormPair> pairs = form_decode(query);
  check(form_decode(form_encode_pairs(pairs)) == pairs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)listener_server().serve_connection(input);

  check_result(parse_callback_query(input, kState));
  check_address_normal_form(input);
  check_form_round_trip(input);
  return 0;
}
