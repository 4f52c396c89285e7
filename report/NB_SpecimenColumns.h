#pragma once

// The specimen figures as columns, in one place: the specimens file (TSV or CSV), the desktop's
// specimen table, the batch tool's JSON summary, the report page and its JSON twin all show
// the columns of this table, under its names.

#include "core/NB_Types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ampliko {
// One cell: its text as the file writes it ("" where the specimen has no such figure) and, in
// a number column, its value (none where empty).
struct TSpecimenCell {
    std::string Text;
    std::optional<double> Number;
};

struct TSpecimenColumn {
    std::string_view Key;    // the file's header and the summary's key
    std::string_view Header; // the desktop table's and the report page's header
    int Decimals;            // a number column's decimals; -1 for text
    // The report's JSON key ("": not in the report's JSON), and whether the page shows it.
    std::string_view ReportKey;
    bool OnPage;
    TSpecimenCell (*Cell)(const TSpecimenResult& r);
    bool IsNumber() const { return Decimals >= 0; }
};

// The columns in the file's order.
const std::vector<TSpecimenColumn>& SpecimenColumns();
const TSpecimenColumn& SpecimenColumn(std::string_view key);

// The whole table with a header line, fields separated by tab (TSV) or comma (CSV, fields
// quoted where needed), lines ending in LF.
std::string SpecimenTableText(const TSpecimenResultArray& results, char separator);
} // namespace ampliko
