#pragma once

// Pieces of the report's HTML page that its sections share.

#include "report/NB_RunReport.h"

#include <functional>
#include <string>
#include <vector>

namespace ampliko::reporthtml {
// A CSS class from a prefix and a value with its blanks as dashes.
std::string ClassOf(const std::string& prefix, const std::string& value);
std::string Cell(const std::string& text);
std::string Number(double value, int decimals = 0);

// How a plate map colours its wells: by what, in which order of worse, with which classes.
struct TMapColours {
    const std::vector<std::string>& Order;
    std::function<std::string(const TReportSpecimen&)> Of;
    const char* Prefix;
    const char* Label;
};
std::string PlateMap(const TRunReport& r, const TMapColours& colours);

// The genome-editing section: the plate by editing efficiency, a table of every edited trace,
// and per trace the allele shares as a bar chart and both traces around the cut.
std::string EditingSection(const TRunReport& r);
} // namespace ampliko::reporthtml
