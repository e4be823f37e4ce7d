#pragma once
// One position line of the bottom panel: its name ("WCS" or "MCS") and X, Y, Z.
#include <QWidget>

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

private:
    QLabel* name_;
    QLabel* axes_[3];
};

}  // namespace mivora::ui
