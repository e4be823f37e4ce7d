#pragma once
// One position line of the bottom panel: its name ("WCS" or "MCS") and X, Y, Z.
#include <QWidget>
#include <array>

#include "core/machine_types.h"

class QLabel;

namespace mivora::ui {

class PositionLine : public QWidget {
    Q_OBJECT
public:
    PositionLine(const QString& name, QWidget* parent);

    void Show(const Osy& position);
    // Label height: the font follows it.
    void SetLineHeight(int height);
    QString Text() const;
    // The X, Y, Z labels (the position display writes them).
    std::array<QLabel*, 3> Labels() const { return {axes_[0], axes_[1], axes_[2]}; }

private:
    QLabel* name_;
    QLabel* axes_[3];
};

}  // namespace mivora::ui
