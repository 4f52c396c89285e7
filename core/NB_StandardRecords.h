#pragma once

#include "core/NB_Types.h"

namespace ampliko {
// Public standard records a new primer/vector database starts with, none selected: the usual
// sequencing primers, the COI barcode primers and the cloning vector pUC19.
TClippingRecordArray StandardClippingRecords();
} // namespace ampliko
