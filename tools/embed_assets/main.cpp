// orvane-embed-assets <pages folder> <output folder> [<generated pages folder>]
// Turns the pages folder into the sources of the embedded asset tables; a
// file of the generated folder replaces the page file of the same name.
#include <cstdio>
#include <filesystem>

#include "asset_builder.h"
#include "generated_sources.h"

namespace {

int report(const std::string& error) {
  std::fprintf(stderr, "orvane-embed-assets: %s\n", error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: orvane-embed-assets <pages folder> <output folder> "
                 "[<generated pages folder>]\n");
    return 2;
  }
  orvane::Result<std::vector<orvane::SourceFile>> files = orvane::read_pages_folder(argv[1]);
  if (!files) return report(files.error().text());
  if (argc == 4) {
    orvane::Result<std::vector<orvane::SourceFile>> generated = orvane::read_pages_folder(argv[3]);
    if (!generated) return report(generated.error().text());
    files = orvane::with_generated_files(std::move(*files), std::move(*generated));
  }
  const orvane::Result<orvane::BuiltAssets> built = orvane::build_assets(*files);
  if (!built) return report(built.error().text());
  const orvane::Status written = orvane::write_generated_sources(*built, argv[2]);
  if (!written) return report(written.error().text());
  return 0;
}
