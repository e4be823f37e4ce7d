#pragma once
// One status indicator of the top panel: a rounded rectangle with its caption, filled and
// outlined in the colours the main window gives it (ARGB); the hint is its tool tip.
#include <QWidget>
#include <cstdint>

namespace mivora::ui {

class StatusIndicator : public QWidget {
    Q_OBJECT
public:
    StatusIndicator(const QString& objectName, const QString& caption, QWidget* parent);

    void SetColors(uint32_t fill, uint32_t stroke);
    void SetFill(uint32_t fill);
    uint32_t Fill() const { return fill_; }
    uint32_t Stroke() const { return stroke_; }
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    uint32_t fill_;
    uint32_t stroke_;
};

// The model's colours are ARGB words; Qt takes them as they are.
QColor Argb(uint32_t argb);

}  // namespace mivora::ui
