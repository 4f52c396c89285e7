/*
 * Carries the engine's messages and progress to stderr for a command-line run. CreateProgress
 * hands out a bar or a silent reporter, depending on ShowProgress, so callers can report without
 * asking which they got. The bar redraws one line in place and wipes it when destroyed, and both
 * reporters answer every Update with false.
 */
#include "cli/NB_CliHost.h"

#include "core/NB_FileIO.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace ampliko;

namespace {
class TStderrProgress final : public TProgressReporter {
public:
    explicit TStderrProgress(std::string caption) : Caption(std::move(caption)) {}
    ~TStderrProgress() override {
        // Only a bar that was drawn is wiped, so an unused reporter writes no control codes.
        if (Shown) std::fputs("\r\033[K", stderr);
    }
    bool Update(const std::string& step, double fraction, const std::string& comment) override {
        // Whole percents are enough on a terminal line, and spare redraws.
        const int percent = static_cast<int>(fraction);
        if (percent == LastPercent && step == LastStep) return false;
        LastPercent = percent;
        LastStep = step;
        constexpr int kWidth = 30;
        // The clamp keeps the bar within its 30 cells; 45 percent gives 45 * 30 / 100 = 13 marks
        // and 17 dots. The printed number is not clamped.
        const int filled = std::clamp(percent, 0, 100) * kWidth / 100;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(kWidth, '.');
        std::fprintf(stderr, "\r\033[K%s: %s [%s] %3d%% %s", Caption.c_str(), step.c_str(), bar.c_str(), percent,
                     comment.c_str());
        std::fflush(stderr);
        Shown = true;
        return false;
    }

private:
    std::string Caption;
    std::string LastStep;
    int LastPercent = -1;
    bool Shown = false;
};

class TNoProgress final : public TProgressReporter {
public:
    bool Update(const std::string&, double, const std::string&) override { return false; }
};
} // namespace

std::unique_ptr<TProgressReporter> TCliHost::CreateProgress(const std::string& caption) {
    if (ShowProgress) return std::make_unique<TStderrProgress>(caption);
    return std::make_unique<TNoProgress>();
}

void TCliHost::ShowMessage(const std::string& text, const std::string& file) {
    ++MessagesShown;
    if (file.empty())
        std::fprintf(stderr, "ampliko-cli: %s\n", text.c_str());
    else
        std::fprintf(stderr, "ampliko-cli: %s: %s\n", NameForText(file).c_str(), text.c_str());
}

void TCliHost::SetClipboardText(const std::string& text) {
    if (Verbose) std::fprintf(stderr, "%s\n", text.c_str());
}
