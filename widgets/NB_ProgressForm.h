#pragma once

#include <QDialog>

#include <chrono>
#include <cstdint>

class QLabel;
class QPushButton;

namespace ampliko {
// "%dh : %dm : %ds" of a number of milliseconds, as the progress window's caption shows it.
QString FormatProgressElapsed(uint64_t milliseconds);
// APercent with one decimal and " %".
QString FormatProgressPercent(float percent);
} // namespace ampliko

// The progress window of every long operation: step, percentage, comment and Cancel.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    // Shows the window centred on its screen and starts the clock.
    void CreateAndShow();
    // Shows the step and returns true once the user has pressed Cancel.
    bool ShowProgessCheckCancelAction(const QString& AStepDescription, float APercent, const QString& AComment);
    void ResumeAfterCancel();
    bool CancelFlag() const { return Cancelled; }
    // For work that cannot stop half-way.
    void HideCancelButton();

private:
    void Cancel();

    std::chrono::steady_clock::time_point StartTime;
    bool Cancelled = false;
    QLabel* StepLabel;
    QLabel* PercentLabel;
    QLabel* CommentLabel;
    QPushButton* CancelButton = nullptr;
};
