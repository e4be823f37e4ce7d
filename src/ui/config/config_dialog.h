#pragma once
// The configuration dialog "Nastavení": twelve pages drawn from the configuration's
// control table (config/config_form.h), a menu list, a help pane, the live lamps of the
// inputs and output tests, the import and the way to the auto-detection. What it stores
// and how is decided by the engine; the dialog draws and forwards.
#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "config/config_form.h"
#include "config/config_lamps.h"
#include "config/param_snapshot.h"
#include "machine/spindle_thread.h"

class QButtonGroup;
class QGridLayout;
class QVBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTimer;

namespace mivora::ui {

class LampWidget;

class TAndConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAndConfigDialog(QWidget* parent = nullptr);
    ~TAndConfigDialog() override;

    // The steps of showing: log, version, timers, lists, lamps, CfgToDialog, GetKpxInfo.
    void Prepare();

    // Menu click: the page and the timer rule.
    void ShowPage(int page);
    int CurrentPage() const;
    bool HelpVisible() const;
    // "Najít KPX" was pressed: the caller opens the auto-detection after closing.
    bool DetectRequested() const { return detectRequested_; }

    // The import of a chosen file ("" when the file dialog was cancelled).
    void ImportFrom(const QString& path);

    QWidget* Control(const std::string& name) const;
    LampWidget* InputLamp(int n) const { return inputLamps_[n]; }
    QString InputState(int n) const;
    LampWidget* OutputLamp(int n) const { return outputLamps_[n]; }  // spindle, coolant, air blow, laser
    QTimer* InputTimer() const { return inputTimer_; }
    QTimer* OutputTimer() const { return outputTimer_; }

    void OkClick();
    void CancelClick();
    void HelpClick();
    void ImportClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QWidget* BuildPage(const CfgPage& page);
    void AddControl(const CfgControl& c, QGridLayout* grid, int& row, int& col, int columns);
    QWidget* MakeControlWidget(const CfgControl& c);
    QWidget* BuildInputsPage(const CfgPage& page);
    void AddSystemExtras(QVBoxLayout* box);
    void AddLinkExtras(QVBoxLayout* box);
    void AddOutputTests(QVBoxLayout* box);
    QWidget* BuildToolChangeGrid();
    void WatchEdit(QLineEdit* edit, bool characters);

    ConfigForm ReadForm() const;
    void WriteForm(const ConfigForm& form);
    void FillControls();
    void ShowKpxInfo();
    void RefreshOutputLamps();
    void InputTimerTick();
    void InputListChanged(int n, bool polarity, int pos);
    void ToolChangeColumnToggled(int axis, bool enabled);
    void ColorPickClick(const std::string& name);
    void OutputTestClick(int output, bool on);
    void AutoDetectClick();

    std::vector<CfgPage> pages_;
    std::vector<std::string> styles_ = {"default"};
    std::map<std::string, QWidget*> controls_;
    QButtonGroup* sensors_ = nullptr;
    QListWidget* menu_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QStackedWidget* body_ = nullptr;  // the pages or the help pane
    QTextBrowser* help_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    QPushButton* helpBtn_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* updateAvailable_ = nullptr;
    LampWidget* moduleLamps_[3] = {};
    QLabel* moduleVersions_[3] = {};
    QLabel* kpxId_ = nullptr;
    LampWidget* inputLamps_[16] = {};
    QLabel* inputStates_[16] = {};
    LampWidget* outputLamps_[4] = {};
    QCheckBox* outputTests_[4] = {};
    QLineEdit* spindleRpm_ = nullptr;
    QTimer* inputTimer_ = nullptr;
    QTimer* outputTimer_ = nullptr;
    QTimer* mainIntTimer_ = nullptr;
    InputLampModel lamps_;
    ParamSnapshot snapshot_;
    SpindleRunner spindle_;
    bool cfgOnShow_ = false;  // TS_CfgOnShow
    bool detectRequested_ = false;
};

}  // namespace mivora::ui
