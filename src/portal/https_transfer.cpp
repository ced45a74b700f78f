/*
 * Runs one libcurl transfer on a verified handle and gathers the reply's head and body into a
 * BasicHttpsTransfer. set_request points the handle at the URL, the optional POST body and two
 * callbacks, and both callbacks are given the same Collected record. on_header feeds each head
 * line to a ReplyHeadReader and, at the final head's blank line, checks the announced length
 * against the limit. on_body appends pieces until the limit would be passed. Either callback
 * answers 0 to stop the transfer, and after curl_easy_perform the collected values are moved into
 * the result.
 */
#include "portal/https_transfer.h"

#include <curl/curl.h>

#include <array>
#include <charconv>
#include <utility>

namespace orvane {
namespace {

// What the callbacks collect during one transfer.
template <class Body>
struct Collected {
  // Kept so that on_header can ask the handle for the status of the head that has just ended.
  CURL* easy = nullptr;
  std::size_t max_bytes = 0;
  // Set only when a head with a status of 200 or more ends; an interim head leaves it false.
  bool head_received = false;
  bool too_large = false;
  ReplyHeadReader head;
  Body body;
  const BodyPieceObserver* on_piece = nullptr;
};

// Strips spaces, tabs, CR and LF at both ends, so "  text/html\r\n" becomes "text/html"; an
// all-blank line becomes empty.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// True when `line` starts with `name` in any letter case and a colon follows. Only the line's
// letters are folded, so `name` must be lower case: "Content-Type: x" matches "content-type".
bool names_header(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = line[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != name[i]) return false;
  }
  return true;
}

// Answering less than the length given makes the library stop the transfer
// with a write error.
template <class Body>
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* collected = static_cast<Collected<Body>*>(user);
  try {
    if (collected->head.read_line(std::string_view(data, size * count))) {
      // An interim 1xx head is followed by another.
      long status = 0;
      curl_easy_getinfo(collected->easy, CURLINFO_RESPONSE_CODE, &status);
      // Answering the full length keeps the transfer going to the next status line, which resets
      // the reader's values.
      if (status < 200) return size * count;
      collected->head_received = true;
      if (const std::optional<std::uint64_t> length = collected->head.declared_length) {
        // A larger announced length stops the transfer before any body byte: with max_bytes 1000
        // and Content-Length 1001, the callback answers 0 and sets too_large.
        if (*length > collected->max_bytes) {
          collected->too_large = true;
          return 0;
        }
        // The reserve is never more than max_bytes, because larger lengths were refused just
        // above.
        collected->body.reserve(static_cast<std::size_t>(*length));
      }
    }
  } catch (...) {
    return 0;  // nothing may unwind through the library's C frames
  }
  return size * count;
}

template <class Body>
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* collected = static_cast<Collected<Body>*>(user);
  const std::size_t length = size * count;
  // Written as a subtraction because body.size() never exceeds max_bytes, so the difference cannot
  // wrap. With 1000 allowed and 990 kept, a 20-byte piece stops the transfer and none of it is
  // kept.
  if (length > collected->max_bytes - collected->body.size()) {
    collected->too_large = true;
    return 0;
  }
  try {
    collected->body.insert(collected->body.end(), data, data + length);
    // The observer hears of each kept piece together with the final head's Content-Length; an
    // empty observer is skipped.
    if (*collected->on_piece && length > 0) (*collected->on_piece)(length, collected->head.declared_length);
  } catch (...) {
    return 0;  // nothing may unwind through the library's C frames
  }
  return length;
}

// Returns the code that `check` kept from the option calls. Anything but CURLE_OK makes
// perform_https_transfer skip curl_easy_perform and report that code instead.
template <class Body>
CURLcode set_request(CURL* easy, const std::string& url,
                     std::optional<std::string_view> post_body, Collected<Body>& collected,
                     char* error_text) {
  FirstCurlError check;
  check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text));
  check(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
  if (post_body) {
    check(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    // Giving the size means the body need not end in a NUL. The bytes are not copied here, so the
    // view must stay alive until curl_easy_perform returns, which it does inside
    // perform_https_transfer.
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(post_body->size())));
    check(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post_body->data()));
  } else {
    check(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  }
  // Both callbacks are instantiated for the same Body, which is how they cast the shared void*
  // back to the right Collected type.
  check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header<Body>));
  check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &collected));
  check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body<Body>));
  check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &collected));
  return check.code;
}

}  // namespace

// Lines arrive with their CR LF. After "HTTP/1.1 100 Continue", a blank line and "HTTP/1.1 200
// OK", only the 200 head's headers remain. A Content-Length such as "12abc" or "-1" fails the
// digits-only parse and stays unset.
bool ReplyHeadReader::read_line(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    declared_length.reset();
    content_type.reset();
  } else if (names_header(line, "content-type")) {
    // 13 skips "content-type:" and 15 below skips "content-length:".
    content_type = std::string(trimmed(line.substr(13)));
  } else if (names_header(line, "content-length")) {
    const std::string_view value = trimmed(line.substr(15));
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error == std::errc() && end == value.data() + value.size()) declared_length = length;
  } else if (trimmed(line).empty()) {
    return true;
  }
  return false;
}

template <class Body>
BasicHttpsTransfer<Body> perform_https_transfer(VerifiedHttps& https, const std::string& url,
                                                std::optional<std::string_view> post_body,
                                                std::size_t max_body_bytes,
                                                const BodyPieceObserver& on_piece) {
  CURL* easy = https.easy.get();
  Collected<Body> collected;
  collected.easy = easy;
  collected.max_bytes = max_body_bytes;
  collected.on_piece = &on_piece;
  // Zero-filled, so an empty first byte afterwards means the library wrote no message.
  std::array<char, CURL_ERROR_SIZE> error_text{};
  const CURLcode set = set_request(easy, url, post_body, collected, error_text.data());
  const CURLcode code = set == CURLE_OK ? curl_easy_perform(easy) : set;
  // The buffer and the callbacks' data end here; the handle must not point at them.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

  BasicHttpsTransfer<Body> transfer;
  // Read after every outcome, so a transfer stopped as too large still reports its final head's
  // status.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.status);
  transfer.declared_length = collected.head.declared_length;
  transfer.content_type = std::move(collected.head.content_type);
  transfer.body = std::move(collected.body);
  // A callback answering 0 ends the transfer with a write error, so a too-large reply always has
  // body_complete false.
  transfer.body_complete = code == CURLE_OK;
  transfer.too_large = collected.too_large;
  // A completed transfer counts as having its head even if on_header never marked one.
  transfer.head_received = collected.head_received || code == CURLE_OK;
  if (code != CURLE_OK) {
    transfer.error = error_text[0] != '\0' ? error_text.data() : curl_easy_strerror(code);
  }
  return transfer;
}

// Only these two Body types are compiled here, so any other type fails to link.
template HttpsTransfer perform_https_transfer<std::string>(VerifiedHttps&, const std::string&,
                                                           std::optional<std::string_view>, std::size_t,
                                                           const BodyPieceObserver&);
template BasicHttpsTransfer<std::vector<std::uint8_t>> perform_https_transfer<std::vector<std::uint8_t>>(
    VerifiedHttps&, const std::string&, std::optional<std::string_view>, std::size_t, const BodyPieceObserver&);

}  // namespace orvane
