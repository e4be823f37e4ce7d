/*
 * Shows one row per tool of a TToolTable and writes the operator's ticks back to it. The
 * constructor builds the rows once through MakeLine, and Exec then loads the table, fills the rows
 * and runs the dialog. A tick goes to the table first, and SyncRow then copies the row's state
 * back into both boxes. OK and Cancel tell the table the outcome before the dialog closes, and
 * done() closes the table last.
 */
#include "ui/dialogs/tool_table_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include "machine/estimate.h"
#include "nc/comment_display.h"
#include "ui/dialogs/dialog_look.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

namespace {

constexpr int kRowHeight = 52;
// Column widths shared by the heads and every row.
constexpr int kColColor = 70, kColTool = 70, kColView = 110, kColUse = 110, kColLen = 170, kColTime = 100,
              kColName = 251;

// The ellipse is inset by one pixel on each side, 26 of the 28 pixels, so that the smoothed
// outline is not cut off at the edge. The alpha of the colour is kept, as fromRgba reads it.
QPixmap Circle(uint32_t argb)
{
    constexpr int size = 28;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor::fromRgba(argb));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return pixmap;
}

QLabel* Head(const QString& text, int width, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(PointFont(12, true));
    return label;
}

// The tool number goes into both the object name and the "Tag" property, so tool 3 gets a name
// ending in 3. Without focus a box cannot be toggled by the space bar, and a tap on it leaves the
// keyboard focus where it was.
QCheckBox* RowBox(const QString& name, int n, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name + QString::number(n));
    box->setProperty("Tag", n);
    box->setStyleSheet("QCheckBox::indicator { width: 32px; height: 32px; }");
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// A fixed-width cell that centres its widget.
QWidget* Cell(QWidget* content, int width, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    cell->setFixedWidth(width);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return cell;
}

}  // namespace

TToolDialog::TToolDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ToolDialog");
    setWindowTitle("Nástroje");
    setModal(true);
    resize(1000, 620);

    auto* title = new QLabel("Nástroje", this);
    title->setObjectName("LabTools");
    title->setFont(PointFont(18, true));
    auto* heads = new QHBoxLayout;
    // Margins and spacing must equal those in MakeLine, or the heads no longer stand above their
    // columns.
    heads->setContentsMargins(8, 0, 8, 0);
    heads->setSpacing(6);
    heads->addWidget(Head("Barva", kColColor, this, "LabColor"));
    heads->addWidget(Head("Nástroj", kColTool, this, "LabTool"));
    heads->addWidget(Head("Zobrazit", kColView, this, "LabView"));
    heads->addWidget(Head("Obrobit", kColUse, this, "LabUse"));
    heads->addWidget(Head("Délka drah [mm]", kColLen, this, "LabToolLen"));
    heads->addWidget(Head("Čas", kColTime, this, "LabToolTime"));
    heads->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("VertScrollBox1");
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Tools count from 1. MakeLine also stores the widget pointers in lines_, so each row has to
    // be made before Fill or SyncRow touches it.
    for (int n = 1; n <= TToolTable::kTools; ++n)
        rows->addWidget(MakeLine(n));
    rows->addStretch(1);
    scroll->setWidget(content);

    noFile_ = new QLabel(TToolTable::kNoFile, this);
    noFile_->setObjectName("LabNoFile");
    noFile_->setFont(PointFont(24, true));
    noFile_->setAlignment(Qt::AlignCenter);

    auto* ok = TouchButton("OK", "SbtnOk", this);
    auto* cancel = TouchButton("Cancel", "SbtnCancel", this);
    connect(ok, &QPushButton::clicked, this, &TToolDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TToolDialog::CancelClick);
    auto* buttons = new QWidget(this);
    buttons->setObjectName("PanelBtns");
    buttons->setLayout(ButtonRow(cancel, nullptr, ok));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(heads);
    // The scroll area and the "no file" label have the same stretch. Fill shows one and hides the
    // other, so whichever is visible takes the free space.
    layout->addWidget(scroll, 1);
    layout->addWidget(noFile_, 1);
    layout->addWidget(buttons);
}

// Builds the row of tool n and records its widgets in lines_[n - 1]; tool 1 sits at index 0. The
// panel starts without a parent and gets one when the constructor adds it to the layout of the
// scrolled content.
QWidget* TToolDialog::MakeLine(int n)
{
    const QString number = QString::number(n);
    Line& line = lines_[n - 1];
    line.panel = new QFrame;
    line.panel->setObjectName("LineT" + number);
    line.panel->setFixedHeight(kRowHeight);
    line.circle = new QLabel(line.panel);
    line.circle->setObjectName("CircT" + number);
    auto* tool = new QLabel("T" + number, line.panel);
    tool->setObjectName("LabT" + number);
    tool->setFont(PointFont(14, true));
    line.view = RowBox("ChBoxViewT", n, line.panel);
    line.use = RowBox("ChBoxUseT", n, line.panel);
    line.pathLength = new QLabel(line.panel);
    line.pathLength->setObjectName("LabPathLenT" + number);
    line.pathLength->setFixedWidth(kColLen);
    line.pathLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line.pathLength->setFont(QFont("Monospace", 13));
    line.time = new QLabel(line.panel);
    line.time->setObjectName("LabTimeT" + number);
    line.time->setFixedWidth(kColTime);
    line.time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line.time->setFont(QFont("Monospace", 13));
    line.name = new QPushButton(line.panel);
    line.name->setObjectName("SbtnT" + number);
    line.name->setFixedSize(kColName, kRowHeight - 8);
    line.name->setFocusPolicy(Qt::NoFocus);
    line.name->setFont(PointFont(13));

    // The operator's click changes the table, which couples the row's other box.
    connect(line.view, &QCheckBox::toggled, this, [this, n](bool on) {
        // toggled also fires when Fill calls setChecked. Without this test, filling the rows would
        // write back into the table that is being read.
        if (!ready_)
            return;
        table_.SetShow(n, on);
        // The table may have changed the other box as well, so both are read back instead of
        // trusting the click alone.
        SyncRow(n);
    });
    connect(line.use, &QCheckBox::toggled, this, [this, n](bool on) {
        if (!ready_)
            return;
        table_.SetUse(n, on);
        SyncRow(n);
    });

    auto* layout = new QHBoxLayout(line.panel);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    layout->addWidget(Cell(line.circle, kColColor, line.panel));
    layout->addWidget(Cell(tool, kColTool, line.panel));
    layout->addWidget(Cell(line.view, kColView, line.panel));
    layout->addWidget(Cell(line.use, kColUse, line.panel));
    layout->addWidget(line.pathLength);
    layout->addWidget(line.time);
    layout->addStretch(1);
    layout->addWidget(line.name);
    return line.panel;
}

// The table must be loaded before Fill reads its rows. exec() then blocks until done() ends the
// dialog.
bool TToolDialog::Exec()
{
    table_.Load();
    Fill();
    return exec() == Accepted;
}

void TToolDialog::Fill()
{
    ready_ = false;
    // Empty while the estimate is still being computed.
    const auto estimate = table_.NoFile() ? nullptr : LoadedProgramEstimate();
    noFile_->setVisible(table_.NoFile());
    // The scroll area is not kept as a member but looked up by the object name the constructor
    // gives it, so the two strings must change together.
    findChild<QWidget*>("VertScrollBox1")->setVisible(!table_.NoFile());
    for (int n = 1; n <= TToolTable::kTools; ++n) {
        const ToolTableRow& row = table_.Row(n);
        Line& line = lines_[n - 1];
        line.circle->setPixmap(Circle(row.Color));
        line.view->setChecked(row.Show);
        line.use->setChecked(row.Use);
        // A row that is not visible is only hidden. It keeps its place in lines_, so the index
        // still follows from the tool number.
        line.panel->setVisible(row.Visible);
        line.name->setText(QString::fromStdString(CommentForOperator(row.Name)));  // the T line's comment
        line.pathLength->setText(QString::fromStdString(row.PathLength));
        // toolSeconds is indexed by the tool number itself, unlike lines_: tool 1 reads
        // toolSeconds[1] but lines_[0]. Without an estimate the cell stays blank.
        line.time->setText(estimate ? QString::fromStdString(FormatDuration(estimate->toolSeconds[n])) : QString());
    }
    ready_ = true;
}

// Brings both boxes of one row in line with the table. The blockers keep setChecked from emitting
// toggled, which would otherwise call the table and this method again while ready_ is true.
void TToolDialog::SyncRow(int n)
{
    const ToolTableRow& row = table_.Row(n);
    Line& line = lines_[n - 1];
    const QSignalBlocker blockView(line.view);
    const QSignalBlocker blockUse(line.use);
    line.view->setChecked(row.Show);
    line.use->setChecked(row.Use);
}

void TToolDialog::OkClick()
{
    // Ok() has to come before accept(), because accept() runs into done(), which closes the table.
    table_.Ok();
    accept();
}

// The base class's reject() is named explicitly. A plain reject() would reach the override below,
// which calls this method, and the two would call each other without end.
void TToolDialog::CancelClick()
{
    table_.Cancel();
    QDialog::reject();
}

// Escape and the window's close button arrive here through QDialog, so they cancel the table just
// as the Cancel button does.
void TToolDialog::reject()
{
    CancelClick();
}

// accept() and QDialog::reject() both end here, so the table is closed whichever way the dialog
// finishes.
void TToolDialog::done(int result)
{
    table_.Close();
    QDialog::done(result);
}

void TToolDialog::keyPressEvent(QKeyEvent* event)
{
    // Both Enter keys confirm directly, whichever button might be the default one. Other keys keep
    // QDialog's handling, which turns Escape into reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OkClick();
    else
        QDialog::keyPressEvent(event);
}

bool ExecToolTableDialog(QWidget* parent)
{
    TToolDialog dialog(parent);
    return dialog.Exec();
}

}  // namespace mivora::ui
