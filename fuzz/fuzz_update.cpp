// What an update server or a left-behind journal hands the updater: the update document (the
// release manifest), versions, destinations and the install journal. The first byte picks which.
#include "updater/NB_UpdateInstall.h"
#include "updater/NB_UpdateRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A destination either lies inside one of the two folders or is refused.
void CheckDestinations(const ampliko::TUpdateInfo& info) {
    static const std::string program = "/nonexistent-ampliko/prog", data = "/nonexistent-ampliko/data";
    for (const TFileRecord& file : info.Files)
        if (const auto to = ampliko::DestinationOf(file, program, data);
            to && to->rfind(program + "/", 0) != 0 && to->rfind(data + "/", 0) != 0)
            std::abort();
    const ampliko::TInstallPlan plan = ampliko::PlanInstall(info, program, data, program + "/ampliko");
    if (!plan.Problem.empty() && !plan.Items.empty()) std::abort();
    for (const auto& item : plan.Items)
        if (item.Destination == ampliko::ProgramBackupOf(program + "/ampliko")) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const ampliko::TUpdateInfo info = ampliko::ReadUpdateDocument(text);
        if (info.Files.size() > ampliko::kMaxReleaseFiles + 1) std::abort();
        ampliko::ReleaseProblem(info, "0.1.0.1");
        CheckDestinations(info);
        break;
    }
    case 1: { // two versions, split at the first line break; never both newer than the other
        const size_t cut = text.find('\n');
        const std::string a = text.substr(0, cut), b = cut == std::string::npos ? "" : text.substr(cut + 1);
        if (ampliko::IsNewerVersion(a, b) && ampliko::IsNewerVersion(b, a)) std::abort();
        ampliko::EncodeUpdateUrl(a);
        break;
    }
    default:
        // A journal read back is written out the same way.
        if (const auto journal = ampliko::ReadJournal(text)) {
            const auto again = ampliko::ReadJournal(ampliko::JournalText(*journal));
            if (!again || ampliko::JournalText(*again) != ampliko::JournalText(*journal)) std::abort();
        }
    }
    return 0;
}
