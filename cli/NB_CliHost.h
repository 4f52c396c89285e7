#pragma once

#include "core/NB_Host.h"

// The batch tool's host: messages and an optional progress bar on stderr. What the GUI would put
// on the clipboard goes to stderr only when asked for (--verbose).
class TCliHost final : public TProjectHost {
public:
    TCliHost(bool showProgress, bool verbose) : ShowProgress(showProgress), Verbose(verbose) {}

    std::unique_ptr<TProgressReporter> CreateProgress(const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& file = {}) override;
    void SetClipboardText(const std::string& text) override;
    void EnableOwner() override {}

    int MessagesShown = 0;

private:
    bool ShowProgress;
    bool Verbose;
};
