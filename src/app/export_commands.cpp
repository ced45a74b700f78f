// The export commands: each hands a file the page made to save_export_file
// with its own names, texts and content check. export_customer_pass saves the
// PNG image of a regular customer's QR pass; export_report a monthly or yearly
// report that the Reports page wrote as a PDF document.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_registry.h"
#include "app/save_export.h"
#include "text/utf8_text.h"

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxPassBytes = 5'000'000;
constexpr std::array<std::uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr const char* kInvalidPassText = "Invalid customer pass image.";

constexpr std::size_t kMinReportBytes = 5;
constexpr std::size_t kMaxReportBytes = 50'000'000;
constexpr std::string_view kPdfHeader = "%PDF-";
constexpr std::string_view kReportPrefix = "orvane-";
constexpr std::string_view kReportSuffix = ".pdf";
constexpr const char* kInvalidReportText = "Invalid report document.";

Status check_pass_image(const Bytes& image) {
  if (image.size() < kPngSignature.size() || image.size() > kMaxPassBytes ||
      !std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin())) {
    return fail(kInvalidPassText);
  }
  return {};
}

// The names the Reports page proposes ("orvane-month-report-2026-03.pdf"):
// the prefix and suffix exactly as the page writes them, and nothing that
// could lead the dialog to another folder or hide in a listing.
bool is_report_name(std::string_view name) {
  if (name.size() < kReportPrefix.size() || !name.starts_with(kReportPrefix) ||
      !name.ends_with(kReportSuffix)) {
    return false;
  }
  return !has_c1_control(name) && std::ranges::none_of(name, [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

Status check_report(const Bytes& document, const std::string& name) {
  const bool document_fits = document.size() >= kMinReportBytes &&
                             document.size() <= kMaxReportBytes &&
                             std::equal(kPdfHeader.begin(), kPdfHeader.end(), document.begin());
  if (!document_fits || !is_report_name(name)) return fail(kInvalidReportText);
  return {};
}

// The content is written as it came, in one piece.
std::function<Status(StagedFile&)> raw_bytes_writer(std::shared_ptr<const Bytes> content) {
  return [content = std::move(content)](StagedFile& file) { return file.write_all(*content); };
}

ExportFile customer_pass_export(std::shared_ptr<const Bytes> content) {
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
      .new_file_access = ExportAccess::usual,
  };
}

ExportFile report_export(std::shared_ptr<const Bytes> content, const std::string& name) {
  return ExportFile{
      .suggested_name = name,
      .filter_label = "PDF document",
      .filter_extension = "pdf",
      .required_extension = "pdf",
      .wrong_extension_text = "Save the report as a PDF document.",
      .no_folder_text = "Invalid report location",
      .inside_data_text = "Save the report outside the app's workspace directory.",
      .check_content = [content, name] { return check_report(*content, name); },
      .write = raw_bytes_writer(content),
      .new_file_access = ExportAccess::usual,
  };
}

}  // namespace

std::vector<CommandRow> export_commands(AppState& state, Runtime& runtime) {
  using enum ArgType;
  using enum CommandKind;
  return {
      {{"export_customer_pass", async, {{"bytes", bytes, kMaxPassBytes}}},
       LaterCommandHandler([&state, &runtime](const CommandCall& call, LaterAnswer answer) {
         save_export_file(state, runtime, customer_pass_export(call.args.shared_bytes("bytes")),
                          std::move(answer));
       })},
      {{"export_report", async, {{"bytes", bytes, kMaxReportBytes}, {"filename", string}}},
       LaterCommandHandler([&state, &runtime](const CommandCall& call, LaterAnswer answer) {
         save_export_file(state, runtime,
                          report_export(call.args.shared_bytes("bytes"), call.args.string("filename")),
                          std::move(answer));
       })},
  };
}

}  // namespace orvane
