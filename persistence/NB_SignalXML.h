#pragma once

#include "core/NB_Types.h"

#include <string>

namespace ampliko {
// A read's signal data (trace or flowgram) as the XML fragment the project file holds.
std::string SignalAsXML(const TDataObject& signal);
} // namespace ampliko
