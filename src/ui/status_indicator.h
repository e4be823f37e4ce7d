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
    // The caption's font and the room it is drawn in.
    QFont CaptionFont() const;
    QRect CaptionRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    uint32_t fill_;
    uint32_t stroke_;
};

// The colours of indicators and lamps (ARGB): attention, good and the two blink phases
// of a fault.
namespace indicator_color {
inline constexpr uint32_t kAttentionFill = 0xFFDDDD00;
inline constexpr uint32_t kAttentionStroke = 0xFFDAA520;
inline constexpr uint32_t kGoodFill = 0xFF00DD00;
inline constexpr uint32_t kGoodStroke = 0xFF008000;
inline constexpr uint32_t kBlinkDark = 0xFF880000;
inline constexpr uint32_t kBlinkBright = 0xFFDD0000;
inline constexpr uint32_t kFaultStroke = 0xFF800000;
inline constexpr uint32_t kIntrFill = 0xFFFF0000;
}  // namespace indicator_color

// The model's colours are ARGB words; Qt takes them as they are.
QColor Argb(uint32_t argb);

}  // namespace mivora::ui
