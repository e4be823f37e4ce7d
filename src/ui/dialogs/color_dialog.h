#pragma once
// The colour dialog (TAndColorDialog): picks an opaque colour for a colour circle of the
// configuration.
#include <QColor>
#include <QDialog>

class QColorDialog;
class QLabel;

namespace mivora::ui {

class TAndColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAndColorDialog(QWidget* parent);

    // Shows `color` under `caption`; true and `color` changed (opaque) on OK.
    bool Pick(const QString& caption, QColor& color);
    QColorDialog* Panel() const { return panel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void OkClick();
    void CancelClick();

    QLabel* caption_;
    QColorDialog* panel_;
};

}  // namespace mivora::ui
