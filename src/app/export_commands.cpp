// The export commands: each hands a file the page made to save_export_file
// with its own names, texts and content check. export_customer_pass saves the
// PNG image of a regular customer's QR pass.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/command_registry.h"
#include "app/save_export.h"

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxPassBytes = 5'000'000;
constexpr std::array<std::uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr const char* kInvalidPassText = "Invalid customer pass image.";

Status check_pass_image(const Bytes& image) {
  if (image.size() < kPngSignature.size() || image.size() > kMaxPassBytes ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin())) {
    return fail(kInvalidPassText);
  }
  return {};
}

// The content is written as it came, in one piece.
std::function<Status(StagedFile&)> raw_bytes_writer(std::shared_ptr<const Bytes> content) {
  return [content = std::move(content)](StagedFile& file) { return file.write_all(*content); };
}

ExportFile customer_pass_export(Bytes image) {
  auto content = std::make_shared<const Bytes>(std::move(image));
  return ExportFile{
      .suggested_name = "orvane-customer-pass.png",
      .filter_label = "PNG image",
      .filter_extension = "png",
      .required_extension = "png",
      .wrong_extension_text = "Save the customer pass as a PNG image.",
      .no_folder_text = "Invalid image location",
      .inside_data_text = "Save the pass outside the app's workspace directory.",
      .check_content = [content] { return check_pass_image(*content); },
      .write = raw_bytes_writer(content),
  };
}

}  // namespace

std::vector<CommandRow> export_commands(AppState& state, Runtime& runtime) {
  using enum ArgType;
  using enum CommandKind;
  return {
      {{"export_customer_pass", async, {{"bytes", bytes}}},
       LaterCommandHandler([&state, &runtime](const CommandCall& call, LaterAnswer answer) {
         save_export_file(state, runtime, customer_pass_export(call.args.bytes("bytes")),
                          std::move(answer));
       })},
  };
}

}  // namespace orvane
