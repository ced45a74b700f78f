// The messages of a page in the program's window, as the GTK layer's bridge
// reads them: call texts, and the request bodies that bring the dense byte
// arguments a call names in pieces, in any order and any number. Every call is answered at most
// once, a piece only while a call waits, a call whose bytes are refused is
// answered at once and leaves a waiting call waiting, and a call that goes
// on holds each byte argument it named, of the size it named, marked dense.
//
// Input, as FuzzedDataProvider splits it: a run of messages, each a byte that
// says which kind (a call, a piece for the argument that the address the
// input gives names, or a piece for one of the waiting call's arguments,
// chosen by the next byte) and a random-length text, the call's JSON text or
// the piece's body.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gtk/page_bridge.h"

namespace {

using namespace orvane;

void check(bool promise_holds) {
  if (!promise_holds) std::abort();
}

// A respond that counts its answers, which must be at most one.
PageRespond counted(const std::shared_ptr<int>& answers) {
  return [answers](Result<JsonAnswer> answer) {
    check(answer.has_value() || !answer.error().text().empty());
    check(++*answers == 1);
  };
}

// The byte arguments the target's calls take: any key but "refused", of at
// most 4 KiB, so that an input can fill them.
Status check_bytes(const DeclaredBytes& declared) {
  for (const DenseBytes& bytes : declared.named) {
    if (bytes.key == "refused" || bytes.size > (1U << 12)) return fail("refused: " + bytes.key);
  }
  return {};
}

void check_ready(const CallAwaitingBytes::Ready& ready, const std::vector<DenseBytes>& named) {
  for (const DenseBytes& bytes : named) {
    const nlohmann::json& value = ready.message.args.at(bytes.key);
    check(value.is_binary() && value.get_binary().size() == bytes.size &&
          value.get_binary().subtype() == kDenseBytesSubtype);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  CallAwaitingBytes awaiting("main", check_bytes);
  std::vector<DenseBytes> waiting;  // what the waiting call named
  while (input.remaining_bytes() > 0) {
    const auto kind = input.ConsumeIntegral<std::uint8_t>() % 3;
    const std::string text = input.ConsumeRandomLengthString(1 << 12);
    if (kind == 0) {
      Result<PageMessage> message = parse_page_message(text);
      if (!message || message->dense.empty()) continue;
      std::vector<DenseBytes> named = message->dense;
      auto answers = std::make_shared<int>(0);
      std::optional<CallAwaitingBytes::Ready> ready =
          awaiting.begin(std::move(*message), PageOrigin::kLocal, counted(answers));
      if (ready) check_ready(*ready, named);
      // A refused call is answered at once and leaves a waiting call alone.
      const bool refused = !ready && *answers == 1;
      if (!refused) waiting = ready ? std::vector<DenseBytes>{} : std::move(named);
      continue;
    }
    std::size_t argument = 0;
    if (kind == 2 && !waiting.empty()) {
      argument = input.ConsumeIntegral<std::uint8_t>() % waiting.size();
    } else {
      const std::string address = std::string(kBytesAddress) + input.ConsumeRandomLengthString(8);
      Result<std::size_t> named = bytes_request_argument(address, "POST", kAssetOrigin);
      if (!named) continue;
      argument = *named;
    }
    std::string_view left = text;
    CallAwaitingBytes::Added added = awaiting.add(argument, [&left](std::span<std::uint8_t> into) {
      const std::size_t read = std::min(left.size(), into.size());
      std::copy_n(left.begin(), read, into.begin());
      left.remove_prefix(read);
      return Result<std::size_t>(read);
    });
    if (!added.piece) waiting.clear();
    if (added.ready) {
      check(added.piece.has_value());
      check_ready(*added.ready, waiting);
      waiting.clear();
    }
  }
  return 0;
}
