#pragma once
// A round lamp with an optional glow, and a round colour button: the circles of the
// configuration and auto-detection dialogs.
#include <QPushButton>
#include <QWidget>
#include <cstdint>

namespace mivora::ui {

class LampWidget : public QWidget {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr, int diameter = 30);
    void SetLamp(uint32_t argb, bool glow);
    uint32_t Color() const { return color_; }
    bool Glow() const { return glow_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    uint32_t color_ = 0xFF808080;
    bool glow_ = false;
};

// A colour circle that holds a model colour (0x00BBGGRR).
class ColorCircle : public QPushButton {
    Q_OBJECT
public:
    explicit ColorCircle(QWidget* parent = nullptr);
    void SetBgr(uint32_t bgr);
    uint32_t Bgr() const { return bgr_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    uint32_t bgr_ = 0;
};

}  // namespace mivora::ui
