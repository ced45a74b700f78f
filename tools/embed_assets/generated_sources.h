// Writes built asset tables as sources the program is compiled from:
//   blobs/asset-<slot>.br   each compressed body, as is;
//   embedded_assets.S       pulls the blobs into .rodata with .incbin, one
//                           symbol (with its ELF size) per blob;
//   embedded_assets.cpp     the tables, referring to those symbols, and
//                           embedded_asset_tables().
// Bodies never become C array literals, which would be slow to compile.
// Every file is rewritten on each run so the build sees changed blobs.
#pragma once

#include <filesystem>

#include "asset_builder.h"
#include "base/result.h"

namespace orvane {

Status write_generated_sources(const BuiltAssets& built,
                               const std::filesystem::path& output_folder);

}  // namespace orvane
