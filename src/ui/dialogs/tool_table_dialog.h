#pragma once
// The tool table dialog (TToolDialog, "Nástroje"): per tool of the loaded program, whether
// its toolpaths are drawn and machined. It draws TToolTable's rows and forwards the boxes.
#include <QDialog>
#include <array>

#include "nc/tool_table.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace mivora::ui {

class TToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit TToolDialog(QWidget* parent);

    // Loads the rows and shows the dialog modally; true on OK.
    bool Exec();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void done(int result) override;

private:
    struct Line {
        QWidget* panel;
        QLabel* circle;
        QCheckBox* view;
        QCheckBox* use;
        QLabel* pathLength;
        QLabel* time;  // the tool's machining time as estimated
        QPushButton* name;
    };
    QWidget* MakeLine(int n);
    void Fill();
    void SyncRow(int n);
    void OkClick();
    void CancelClick();

    TToolTable table_;
    std::array<Line, TToolTable::kTools> lines_{};
    QLabel* noFile_;
    bool ready_ = false;  // ToolDgReady: the boxes are being filled while false
};

}  // namespace mivora::ui
