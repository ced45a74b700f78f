// The asset tables built into the executable from the pages folder (ui/).
// Their definition is generated at build time.
#pragma once

#include "assets/asset_tables.h"

namespace orvane {

// Constant data of the executable; valid for the life of the process.
const AssetTables& embedded_asset_tables();

}  // namespace orvane
