#pragma once
// TViewPos: the one call that shows a new machine position on every window that shows
// it: the MCS and WCS lines under the view, the marker in the view, and the jog or
// sensor dialog's position labels when one of them is open (the supervisor's live panel).
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <string>

#include "core/machine_types.h"

namespace mivora {

// The texts Draw writes for machine position pos.
struct PositionTexts {
    std::array<std::string, 3> Mcs;  // "X  12.346"
    std::array<std::string, 3> Wcs;  // "X   2.346" (pos - origin)
    std::array<std::string, 3> Jog;  // live panel 2: pos, or pos - TmpRefBod; no axis letter
    std::string SensorZ;             // live panel 26
};
PositionTexts MakePositionTexts(const Osy& pos, const Osy& origin, const Osy& tmpRefBod, bool jogMcs);

namespace ui {

class ToolpathView;

class TViewPos : public QObject {
    Q_OBJECT
public:
    // The main window makes the one instance when it is created.
    explicit TViewPos(QObject* parent = nullptr);
    ~TViewPos() override;
    static TViewPos* Instance();

    Osy SavedPos;  // the position drawn last

    void SetView(ToolpathView* view);
    // LabMCSPosX/Y/Z and LabWCSPosX/Y/Z of the main window.
    void SetMcsLabels(const std::array<QLabel*, 3>& labels);
    void SetWcsLabels(const std::array<QLabel*, 3>& labels);
    // The jog dialog while it is open (LabJogPosX/Y/Z, and whether it shows machine
    // coordinates), and the sensor dialog's Z label; null labels when they close.
    void SetJogLabels(const std::array<QLabel*, 3>& labels, std::function<bool()> jogMcs);
    void SetSensorLabel(QLabel* label) { sensor_ = label; }

    // Any thread: the drawing itself always runs on the window thread.
    void Draw(const Osy& pos);

private:
    void DrawHere(const Osy& pos);

    QPointer<ToolpathView> view_;
    std::array<QPointer<QLabel>, 3> mcs_;
    std::array<QPointer<QLabel>, 3> wcs_;
    std::array<QPointer<QLabel>, 3> jog_;
    std::function<bool()> jogMcs_;
    QPointer<QLabel> sensor_;
};

}  // namespace ui
}  // namespace mivora
