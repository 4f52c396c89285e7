#pragma once

#include "core/NB_Host.h"

class QWidget;

// The engine's host in the program: the progress window, message boxes, the system clipboard.
class TGuiHost final : public TProjectHost {
public:
    explicit TGuiHost(QWidget* owner = nullptr) : Owner(owner) {}

    std::unique_ptr<TProgressReporter> CreateProgress(const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& file = {}) override;
    void SetClipboardText(const std::string& text) override;
    void EnableOwner() override;
    void Beep() override;

private:
    QWidget* Owner;
};
