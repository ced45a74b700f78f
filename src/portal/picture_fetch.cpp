#include "portal/picture_fetch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string_view>

#include "portal/verified_https.h"

namespace orvane {
namespace {

struct Transfer {
  CURL* easy = nullptr;
  std::size_t max_bytes = 0;
  bool head_received = false;
  std::optional<std::uint64_t> declared_length;
  std::optional<std::string> content_type;
  std::string body;
};

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool names_header(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = line[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != name[i]) return false;
  }
  return true;
}

// Header lines of the final head only: an interim 1xx head is forgotten.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer->declared_length.reset();
    transfer->content_type.reset();
  } else if (names_header(line, "content-type")) {
    transfer->content_type = std::string(trimmed(line.substr(13)));
  } else if (names_header(line, "content-length")) {
    const std::string_view value = trimmed(line.substr(15));
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error == std::errc() && end == value.data() + value.size()) {
      transfer->declared_length = length;
    }
  } else if (trimmed(line).empty()) {
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) transfer->head_received = true;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::size_t room = transfer->max_bytes + 1 - transfer->body.size();
  try {
    transfer->body.append(data, std::min(length, room));
  } catch (...) {
    return 0;  // nothing may unwind through the library's C frames
  }
  // Answering less than `length` stops the transfer: the picture is too big.
  return length <= room ? length : 0;
}

}  // namespace

Result<FetchedPicture> fetch_https_picture(const std::string& address, std::size_t max_bytes,
                                           std::chrono::milliseconds time_limit,
                                           const NetworkSeams& seams) {
  Result<std::unique_ptr<VerifiedHttps>> https = verified_https(seams, time_limit, {});
  if (!https) return fail(https.error());
  CURL* easy = (*https)->easy.get();
  Transfer transfer;
  transfer.easy = easy;
  transfer.max_bytes = max_bytes;
  std::array<char, CURL_ERROR_SIZE> error_text{};
  FirstCurlError check;
  check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text.data()));
  check(curl_easy_setopt(easy, CURLOPT_URL, address.c_str()));
  check(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header));
  check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
  check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body));
  check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
  const CURLcode code = check.code == CURLE_OK ? curl_easy_perform(easy) : check.code;
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

  if (!transfer.head_received && code != CURLE_OK) {
    return fail(error_text[0] != '\0' ? std::string(error_text.data()) : curl_easy_strerror(code));
  }
  FetchedPicture picture;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &picture.status);
  picture.declared_length = transfer.declared_length;
  picture.content_type = std::move(transfer.content_type);
  picture.body = std::move(transfer.body);
  picture.body_complete = code == CURLE_OK && picture.body.size() <= max_bytes;
  return picture;
}

}  // namespace orvane
