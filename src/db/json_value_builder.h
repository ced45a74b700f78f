// Builds one JSON value from the events of the JSON library's event parser
// (sax_parse), into a place the caller chooses. The store's readers use it to
// build only the parts of a large stored text they need, while the parser
// checks the whole text.
//
// The caller routes the events: while active(), every event of the value
// (its keys included) goes to the builder, which turns inactive once the
// value is complete. Objects keep the later of two equal keys, as the
// library's own parser does.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {

class JsonValueBuilder {
 public:
  JsonValueBuilder() = default;
  JsonValueBuilder(const JsonValueBuilder&) = delete;
  JsonValueBuilder& operator=(const JsonValueBuilder&) = delete;

  // The next value replaces what `slot` holds; `slot` must stay where it is
  // until the value is complete.
  void begin(nlohmann::json& slot);
  bool active() const { return slot_ != nullptr; }

  void leaf(nlohmann::json&& value);
  void open(nlohmann::json&& container);  // an empty object or array
  void close();
  void key(nlohmann::json::string_t&& name);

 private:
  nlohmann::json& place(nlohmann::json&& value);
  void finish_when_complete();

  nlohmann::json* slot_ = nullptr;
  std::vector<nlohmann::json*> open_;  // the containers still being filled
  nlohmann::json::string_t key_;       // of the next member of an open object
};

}  // namespace orvane
