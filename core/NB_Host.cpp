/*
 * Supplies the silent host's progress reporter, whose Update always returns false, so no cancel is
 * ever reported.
 */
#include "core/NB_Host.h"

namespace {
class TSilentProgress final : public TProgressReporter {
public:
    bool Update(const std::string&, double, const std::string&) override { return false; }
};
} // namespace

std::unique_ptr<TProgressReporter> TSilentHost::CreateProgress(const std::string&) {
    return std::make_unique<TSilentProgress>();
}
