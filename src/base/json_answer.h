// What a command answers a page on success: a JSON value, or the compact JSON
// text of one that the command wrote itself.
//
// A large answer (the booking document) is cheaper to write straight to text
// than to build as a tree of values; the desktop layers pass such a text on to
// the page unchanged, without parsing it. Every other command answers a value,
// which the layers write compactly as before.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace orvane {

class JsonAnswer {
 public:
  // Implicit, so that handlers keep answering plain values.
  JsonAnswer(nlohmann::json value = nullptr)
      : answer_(std::in_place_type<nlohmann::json>, std::move(value)) {}

  // The caller promises that `compact_json` is one valid JSON value in UTF-8:
  // it is not checked, since checking would cost the parse this form avoids.
  static JsonAnswer from_text(std::string compact_json) {
    JsonAnswer answer;
    answer.answer_.emplace<std::string>(std::move(compact_json));
    return answer;
  }

  bool is_text() const { return std::holds_alternative<std::string>(answer_); }

  // The text the page receives: the given text unchanged, or the value written
  // compactly with invalid UTF-8 replaced, so that every value reaches the page.
  std::string text() const& {
    if (const auto* text = std::get_if<std::string>(&answer_)) return *text;
    return compact(std::get<nlohmann::json>(answer_));
  }
  // As above, moving a given text out instead of copying it.
  std::string text() && {
    if (auto* text = std::get_if<std::string>(&answer_)) return std::move(*text);
    return compact(std::get<nlohmann::json>(answer_));
  }

  // The value as given, or parsed from the text. A text that breaks the
  // promise above gives a discarded value (is_discarded()), never an exception.
  nlohmann::json value() const {
    if (const auto* text = std::get_if<std::string>(&answer_)) {
      return nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    }
    return std::get<nlohmann::json>(answer_);
  }

 private:
  static std::string compact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  std::variant<nlohmann::json, std::string> answer_;
};

}  // namespace orvane
