/*
 * Serves decompressed asset bodies and page hash source lists from the AssetTables views it holds,
 * looking each key up through find_entry on the matching perfect-hash index. Each asset_body call
 * decompresses the stored brotli stream with its own decoder into a fresh buffer.
 */
#include "assets/asset_provider.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "assets/asset_index.h"

namespace orvane {
namespace {

constexpr std::size_t kMinimumBufferSize = 256;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// One complete brotli stream, with nothing after it, or nothing at all.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stored) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // The buffer starts at the stored size but at least 256 bytes and doubles whenever the decoder
  // asks for room: 100 stored bytes that expand to 600 grow it from 256 to 512 to 1024, then it
  // shrinks to 600.
  std::vector<std::uint8_t> body(std::max(stored.size(), kMinimumBufferSize));
  std::size_t available_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  std::size_t produced = 0;
  while (true) {
    std::size_t available_out = body.size() - produced;
    std::uint8_t* next_out = body.data() + produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder advances next_out itself, so produced is recomputed from the space it left
    // unused.
    produced = body.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      body.resize(body.size() * 2);
      continue;
    }
    // A truncated stream, corrupt data or bytes left over after the stream's end all answer
    // nothing.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    body.resize(produced);
    return body;
  }
}

}  // namespace

AssetProvider::AssetProvider(const AssetTables& tables) : tables_(tables) {}

std::optional<std::vector<std::uint8_t>> AssetProvider::asset_body(std::string_view key) const {
  const AssetEntry* entry = find_entry(tables_.assets.index, tables_.assets.entries, key);
  if (entry == nullptr) return std::nullopt;
  return decompress(entry->body);
}

std::vector<HashSource> AssetProvider::page_hash_sources(std::string_view key) const {
  std::vector<HashSource> sources(tables_.script_hashes.begin(), tables_.script_hashes.end());
  if (const PageHashEntry* page = find_entry(tables_.pages.index, tables_.pages.entries, key)) {
    sources.insert(sources.end(), page->sources.begin(), page->sources.end());
  }
  return sources;
}

}  // namespace orvane
