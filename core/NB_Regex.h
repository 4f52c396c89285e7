#pragma once

// <regex> for the rules users write (specimen names). GCC 12 warns about variables in the
// library's own std::function that it cannot prove set when std::regex is built with
// optimisation; the warning is about the library, not about code using it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
