#pragma once
// The right panel while a program runs: the Stop button, the state lamps of the outputs
// and of the motion, the feed and spindle overrides and the tool of the program.
#include <QWidget>
#include <array>

#include "machine/cycle_control.h"

class QLabel;
class QPushButton;
class QTimer;

namespace mivora::ui {

class StatusIndicator;

class CyclePanel : public QWidget {
    Q_OBJECT
public:
    explicit CyclePanel(QWidget* parent);

    // What the cycle's indicator timer found changed.
    void ShowStates(const CycleIndicatorChanges& changes);
    // Every lamp in its idle colour, the interruption lamp hidden.
    void ResetLamps();
    void ShowPark(bool on);
    void ShowDwell(const QString& text);
    void HideDwell();
    void ShowFeed(const QString& feed, const QString& percent);
    void ShowSpindle(const QString& speed, const QString& percent);
    void ShowTool(const QString& tool, const QString& desc);
    // The tool change: its lamp in place of the feed and rapid lamps.
    void ShowToolChange(bool on);

    // The buttons sized like the menu's (the override buttons keep their own size).
    QList<QPushButton*> Buttons() const;

private:
    StatusIndicator* Lamp(const char* name, const QString& caption);
    QWidget* OverrideRow(const QString& title, QLabel*& value, QLabel*& percent, const char* minusName, void (*minus)(),
                         const char* plusName, void (*plus)());
    void SetRapid(bool rapid);
    // Parking and the tool change hide the feed and rapid lamps while they last.
    void InPlaceOfMotion(StatusIndicator* lamp, bool on);

    QPushButton* stop_;
    std::array<StatusIndicator*, kIndCount> lamps_{};
    StatusIndicator* workF_;
    StatusIndicator* park_;
    StatusIndicator* toolChange_;
    StatusIndicator* dwell_;
    QLabel* posuv_;
    QLabel* posuvProc_;
    QLabel* otacky_;
    QLabel* otackyProc_;
    QLabel* tool_;
    QLabel* toolDesc_;
    // The time left of the running program, refreshed every second while it is shown.
    QLabel* remaining_;
    QTimer* remainingTimer_;
    QList<QPushButton*> buttons_;
};

}  // namespace mivora::ui
