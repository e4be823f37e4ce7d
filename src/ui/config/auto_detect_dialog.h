#pragma once
// The auto-detection dialog over the engine's background search: progress, what is being
// tried, the three modules' states, "Opakovat"/OK/Cancel, closing by itself after success.
#include <QDialog>

#include "link/auto_detect.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace mivora::ui {

class LampWidget;

class TAutoDetectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAutoDetectDialog(QWidget* parent = nullptr);
    ~TAutoDetectDialog() override;

    // Showing: log, the auto-close count, the timer, the search.
    void Prepare();
    // True when a unit was found (its settings are taken over).
    bool Found() const { return applied_ && found_; }
    // After closing: with a unit found and AutoConnect on, the connection.
    bool ConnectIfFound();

    AutoDetectSearch& Search() { return search_; }
    void OkClick();
    void CancelClick();
    void RepeatClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Start();
    void TimerTick();
    void DrawModule(int i, uint8_t state, const std::string& info);

    AutoDetectSearch search_;
    QTimer* timer_ = nullptr;
    QLabel* info_ = nullptr;    // LabDetectInfo
    QLabel* target_ = nullptr;  // LbTarget
    QProgressBar* progress_ = nullptr;
    QLabel* status_[3] = {};
    QLabel* moduleInfo_[3] = {};
    LampWidget* lamps_[3] = {};
    uint8_t lastState_[3] = {99, 99, 99};
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    QPushButton* repeatBtn_ = nullptr;
    int closeCnt_ = 0;
    int countToClose_ = 0;
    bool applied_ = true;  // the result of the last search has been taken over
    bool found_ = false;
};

}  // namespace mivora::ui
