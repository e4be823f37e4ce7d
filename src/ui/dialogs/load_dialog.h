#pragma once
// The load dialog (TLoadDataDialog, "Nahravání souboru"): follows the engine's loader
// (TLoadData) with five bars and a pulsing status line, and closes by itself after a
// success when AutoClose is on. One dialog for the whole run: a load the operator left
// with Ok still finishes, and its timer still reports the result.
#include <QDialog>
#include <QTimer>
#include <array>

#include "nc/adapt_program.h"
#include "nc/loader.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QPropertyAnimation;

namespace mivora::ui {

class TLoadDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLoadDataDialog(QWidget* parent);

    // Loads `file`, shown modally; true when this load succeeded.
    bool Exec(const QString& file);
    TLoadData& Loader() { return data_; }

signals:
    // The dialog is about to be shown for a load (its closing is QDialog::finished): the main
    // window pauses its input polling meanwhile, whose link exchanges would hold the window.
    void opened();
    // The work-space limit check ran after a success (MinMaxStatus set); `hint` is the
    // limits indicator's new hint.
    void limitsChecked(const QString& hint);
    // DataStatus changed after a failed load: redraw the indicators.
    void indicatorsChanged();
    // A program was loaded and the dialog is closed: move the origin node, put the file
    // name into the data indicator's hint and zoom the view to the program.
    void programShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void done(int result) override;

private:
    // The loading threads start once the dialog is on the screen: its window is made and
    // drawn before they take the cores, which would hold the window thread's exchanges with
    // the display server.
    void StartLoad();
    void Tick();
    void Draw(const LoadTick& tick);
    void SetInfo(const char* text, uint32_t argb);
    // The machining-time estimate, computed in the background after a success, joins the
    // status line once it is done.
    void EstimateTick();
    void OkClick();
    void CancelClick();
    // After a refusal or a feed warning: what an adaptation would assume, offered with
    // "Přizpůsobit", or why none is possible.
    void OfferAdaptation(bool refused);
    void AdaptClick();
    void SaveAdaptedClick();
    void ShowAdaptPanel(const QString& text, bool offer);

    TLoadData data_;
    QString file_;          // of the load that waits for the dialog's first paint
    bool pending_ = false;  // that load has not started yet
    bool started_ = false;  // the last Exec's load started
    QTimer startTimer_;     // starts it when no paint comes (a window that is never exposed)
    QTimer timer_;
    QTimer estimateTimer_;
    QString infoText_;
    std::array<QProgressBar*, 5> bars_{};
    QLabel* load_;
    QLabel* complete_;
    QLabel* info_;
    QLabel* adaptInfo_;
    QPushButton* adapt_;
    QPushButton* saveAdapted_;
    AdaptResult adaptation_;
    bool adaptedLoad_ = false;  // the load running or ended is of the adapted text
    bool offered_ = false;      // the adaptation was looked at for this load
    QPropertyAnimation* pulse_;
    LoadTick::State phase_ = LoadTick::State::Stopped;  // of the last tick
    bool ticking_ = false;
};

// The one load dialog over `mainWindow`, created at its first use.
TLoadDataDialog* TheLoadDialog(QWidget* mainWindow);

}  // namespace mivora::ui
