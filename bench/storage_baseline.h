// The floor the booking benchmark measures the program against, in the same
// run: the rows the store keeps for a document written with prepared
// statements in one transaction, plus the compact document written to a
// file and flushed to the disk; and the same rows read back.
//
// Everything that is not writing or reading (finding the rows' values in
// the document, building the extension record) is done once beforehand by
// stored_rows, so the baseline is storage work alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace orvane::bench {

using ColumnValue = std::variant<std::string, std::int64_t, double>;

struct TableRows {
  std::string insert_sql;
  std::string delete_sql;
  std::string select_sql;
  std::vector<std::vector<ColumnValue>> rows;
};

struct StoredRows {
  std::string shop_settings;  // compact JSON
  std::string extensions;     // compact JSON, as the store writes it
  std::vector<TableRows> tables;
};

// The rows the store writes for `document`. Uses `scratch_database` to have
// the store build the extension record.
Result<StoredRows> stored_rows(const nlohmann::json& document,
                               const std::filesystem::path& scratch_database);

// Replaces every row of `database` with `rows` in one transaction, then
// writes `document` as compact JSON to `copy` and flushes it to the disk.
Status write_baseline(const std::filesystem::path& database, const std::filesystem::path& copy,
                      const StoredRows& rows, const nlohmann::json& document);

// Reads every row back into memory; answers how many values were read.
Result<std::size_t> read_baseline(const std::filesystem::path& database, const StoredRows& rows);

}  // namespace orvane::bench
