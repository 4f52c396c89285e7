#pragma once

#include <memory>
#include <string>

// How the engine talks to the user. The GUI implements it with the progress window, message
// boxes and the system clipboard, the batch tool with stderr, tests with a recording fake.
// A host answers at once: engine code never waits on a user.

class TProgressReporter {
public:
    virtual ~TProgressReporter() = default;
    // Shows the step, its percentage (a fraction of 100) and a comment; true once the user has
    // asked to cancel.
    virtual bool Update(const std::string& step, double percent, const std::string& comment) = 0;
    // Forgets a cancel request and shows the window again: the run goes on with its next step.
    virtual void ResumeAfterCancel() {}
};

class TProjectHost {
public:
    virtual ~TProjectHost() = default;
    virtual std::unique_ptr<TProgressReporter> CreateProgress(const std::string& caption) = 0;
    // A message the user must see. `file` names the file it is about, when there is one.
    virtual void ShowMessage(const std::string& text, const std::string& file = {}) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    // The owner window may take input again (end of a long run).
    virtual void EnableOwner() = 0;
    // A short signal sound, where there is one.
    virtual void Beep() {}
};

// A host that shows nothing and never cancels: the default of a project without a window.
class TSilentHost final : public TProjectHost {
public:
    std::unique_ptr<TProgressReporter> CreateProgress(const std::string&) override;
    void ShowMessage(const std::string&, const std::string& = {}) override {}
    void SetClipboardText(const std::string&) override {}
    void EnableOwner() override {}
};
