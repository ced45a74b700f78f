/*
 * Turns a folder of web pages into compressed, hash-indexed tables. read_pages_folder collects
 * files under "/"-rooted keys in key order, and with_generated_files merges generated files into
 * that list. build_assets compresses each file with Brotli and reorders assets and HTML pages into
 * the slot order of a perfect hash over their keys. It also collects the sorted hash sources of
 * the scripts. BuiltAssetsView then gathers a finished BuiltAssets into one AssetTables value of
 * entries, index views and tables.
 */
#include "asset_builder.h"

#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>

#include "perfect_hash.h"
#include "script_hash.h"

namespace orvane {
namespace {

// A 22-bit window lets back-references reach 4 MiB.
constexpr int kWindowBits = 22;
// 11 is Brotli's highest quality.
constexpr int kTextQuality = 11;
// Media is already compressed; a low quality keeps the build quick for it.
constexpr int kMediaQuality = 5;
// Suffixes are matched case-sensitively at the end of the key. Any other key, such as one ending
// in ".png", counts as media.
constexpr std::array<std::string_view, 8> kTextSuffixes = {".html", ".css",  ".js",  ".mjs",
                                                           ".svg",  ".json", ".txt", ".xml"};

bool is_text(std::string_view key) {
  return std::any_of(kTextSuffixes.begin(), kTextSuffixes.end(),
                     [&](std::string_view suffix) { return key.ends_with(suffix); });
}

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("could not open " + path.string());
  std::vector<std::uint8_t> bytes;
  std::array<char, 1 << 16> chunk{};
  // The loop also runs for the last partial chunk: read fails there, but gcount still reports the
  // bytes it got.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(chunk.data());
    bytes.insert(bytes.end(), data, data + in.gcount());
  }
  // End of file sets failbit, not badbit, so only a real read error fails here.
  if (in.bad()) return fail("could not read " + path.string());
  return bytes;
}

// The streaming encoder is used even for one-shot input because the one-shot
// call writes an empty file as a stream with a 16-bit window header.
Result<std::vector<std::uint8_t>> compress(const SourceFile& file) {
  const bool text = is_text(file.key);
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> state(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
  // The size hint is clamped so that a file larger than UINT32_MAX bytes does not wrap in the
  // 32-bit parameter.
  if (!state ||
      !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_QUALITY,
                                 static_cast<std::uint32_t>(text ? kTextQuality : kMediaQuality)) ||
      !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_LGWIN,
                                 static_cast<std::uint32_t>(kWindowBits)) ||
      !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_MODE,
                                 static_cast<std::uint32_t>(text ? BROTLI_MODE_TEXT
                                                                 : BROTLI_MODE_GENERIC)) ||
      !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_SIZE_HINT,
                                 static_cast<std::uint32_t>(
                                     std::min<std::size_t>(file.bytes.size(), UINT32_MAX)))) {
    return fail("could not set up compression for " + file.key);
  }
  std::vector<std::uint8_t> body;
  std::array<std::uint8_t, 1 << 16> chunk{};
  std::size_t available_in = file.bytes.size();
  const std::uint8_t* next_in = file.bytes.data();
  // With BROTLI_OPERATION_FINISH, each call consumes what input it can and writes up to 64 KiB.
  // The loop repeats until the encoder reports the stream finished, so empty input still yields a
  // complete stream.
  while (!BrotliEncoderIsFinished(state.get())) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    if (!BrotliEncoderCompressStream(state.get(), BROTLI_OPERATION_FINISH, &available_in,
                                     &next_in, &available_out, &next_out, nullptr)) {
      return fail("could not compress " + file.key);
    }
    // Only the bytes this call wrote, from the start of chunk up to next_out, are kept.
    body.insert(body.end(), chunk.data(), next_out);
  }
  return body;
}

Result<std::vector<std::string>> script_hashes_of(const std::vector<SourceFile>& files) {
  std::vector<std::string> hashes;
  for (const SourceFile& file : files) {
    // Only keys ending exactly in ".js" are hashed.
    if (!file.key.ends_with(".js")) continue;
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()),
                                file.bytes.size());
    Result<std::string> source = script_hash_source(text);
    if (!source) return fail(source.error());
    hashes.push_back(std::move(*source));
  }
  // Sorting makes the list independent of the order of files; identical sources stay in as
  // duplicates.
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

// Entries rearranged into the slot order of a perfect hash over their keys.
template <class Entry>
Result<BuiltIndex> arrange_by_index(std::vector<Entry>& entries) {
  // Each Entry needs a key member and a default constructor.
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const Entry& entry : entries) keys.push_back(entry.key);
  Result<PerfectHash> hash = find_perfect_hash(keys);
  if (!hash) return fail(hash.error());
  std::vector<Entry> arranged(entries.size());
  // slots[i] is the slot of keys[i]. With keys {"/a.css", "/index.html"} and slots {1, 0},
  // "/index.html" lands in slot 0 and "/a.css" in slot 1. The slots are taken to cover 0 to n-1
  // once each.
  for (std::size_t i = 0; i < entries.size(); ++i) arranged[hash->slots[i]] = std::move(entries[i]);
  entries = std::move(arranged);
  return BuiltIndex{hash->hash_key, std::move(hash->pairs)};
}

Result<std::vector<BuiltAsset>> compress_all(const std::vector<SourceFile>& files) {
  std::vector<BuiltAsset> assets;
  assets.reserve(files.size());
  for (const SourceFile& file : files) {
    Result<std::vector<std::uint8_t>> body = compress(file);
    if (!body) return fail(body.error());
    // Assets keep the input order here; build_assets rearranges them afterwards.
    assets.push_back(BuiltAsset{file.key, std::move(*body)});
  }
  return assets;
}

// The folder's notes for its developers, which no page loads.
constexpr std::string_view kFolderNotes = "README.md";

}  // namespace

Result<std::vector<SourceFile>> read_pages_folder(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overloads report filesystem failures as returned messages instead of
  // exceptions. A missing path and one that is not a folder give the same message.
  if (!std::filesystem::is_directory(folder, error)) {
    return fail("pages folder not found: " + folder.string());
  }
  std::vector<SourceFile> files;
  std::filesystem::recursive_directory_iterator it(folder, error);
  // A failed step of the iterator stops the loop and is reported after it.
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // is_regular_file follows symbolic links, so a link to a file is read, while a folder or a
    // link to a folder is skipped.
    const bool regular = it->is_regular_file(error);
    if (error) return fail("could not read " + it->path().string() + ": " + error.message());
    if (!regular) continue;
    Result<std::vector<std::uint8_t>> bytes = read_file(it->path());
    if (!bytes) return fail(bytes.error());
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    if (relative == kFolderNotes) continue;
    // For folder "pages", the file pages/css/site.css gets the key "/css/site.css"; generic_string
    // always uses "/" as the separator.
    files.push_back(SourceFile{"/" + relative, std::move(*bytes)});
  }
  if (error) return fail("could not list " + folder.string() + ": " + error.message());
  // Sorting by key gives the same list whatever order the folder is listed in.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return files;
}

std::vector<SourceFile> with_generated_files(std::vector<SourceFile> files,
                                             std::vector<SourceFile> generated) {
  for (SourceFile& file : generated) {
    // A generated file replaces any file with its key, including an earlier generated one, so the
    // last file with a key wins.
    std::erase_if(files, [&](const SourceFile& source) { return source.key == file.key; });
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return files;
}

Result<BuiltAssets> build_assets(const std::vector<SourceFile>& files) {
  BuiltAssets built;
  // Compression, indexing and hashing may each fail; the first failure ends the build with its
  // message.
  Result<std::vector<BuiltAsset>> assets = compress_all(files);
  if (!assets) return fail(assets.error());
  built.assets = std::move(*assets);
  Result<BuiltIndex> asset_index = arrange_by_index(built.assets);
  if (!asset_index) return fail(asset_index.error());
  built.asset_index = std::move(*asset_index);

  // Script hashes come from the uncompressed input files, not from the compressed bodies.
  Result<std::vector<std::string>> script_hashes = script_hashes_of(files);
  if (!script_hashes) return fail(script_hashes.error());
  built.script_hashes = std::move(*script_hashes);

  // The pages carry no inline code, so their own lists stay empty.
  for (const SourceFile& file : files) {
    // Pages are the ".html" keys, and they get an index of their own, separate from the assets.
    if (file.key.ends_with(".html")) built.pages.push_back(BuiltPage{file.key, {}});
  }
  Result<BuiltIndex> page_index = arrange_by_index(built.pages);
  if (!page_index) return fail(page_index.error());
  built.page_index = std::move(*page_index);
  return built;
}

BuiltAssetsView::BuiltAssetsView(const BuiltAssets& built) {
  for (const BuiltAsset& asset : built.assets) assets_.push_back(AssetEntry{asset.key, asset.body});
  for (const std::string& text : built.script_hashes) {
    script_hashes_.push_back(HashSource{HashKind::kScript, text});
  }
  for (const BuiltPage& page : built.pages) {
    std::vector<HashSource>& sources = page_sources_.emplace_back();
    for (const BuiltHashSource& source : page.sources) {
      sources.push_back(HashSource{source.kind, source.text});
    }
  }
  // pages_ is filled in a second pass, after page_sources_ has stopped growing, so no later
  // emplace_back moves the element an entry refers to.
  for (std::size_t i = 0; i < built.pages.size(); ++i) {
    pages_.push_back(PageHashEntry{built.pages[i].key, page_sources_[i]});
  }
  // Each table pairs an index's hash key and pairs with the reordered entries, whose order matches
  // the slots those pairs were made for.
  tables_ = AssetTables{
      AssetTable{IndexView{built.asset_index.hash_key, built.asset_index.pairs}, assets_},
      script_hashes_,
      PageHashTable{IndexView{built.page_index.hash_key, built.page_index.pairs}, pages_}};
}

}  // namespace orvane
