/*
 * Builds the settings dialog from the page table of ConfigPages and carries values between the
 * running settings and the widgets through a ConfigForm. The map controls_, keyed by control name,
 * ties the table, the form and the handlers together. Prepare takes a snapshot of the settings and
 * fills the widgets, and must run before exec. OkClick writes the form back, while closing with
 * any result but Accepted makes done restore the snapshot. The input and output pages are live:
 * their timers run while their page is the current one, and cfgOnShow_ silences the change
 * handlers while the program itself fills the widgets.
 */
#include "ui/config/config_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "config/apply_cfg.h"
#include "config/machine_params.h"
#include "config/param_import.h"
#include "config/style_list.h"
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/number_parse.h"
#include "core/program_dir_setup.h"
#include "core/ui_bridge.h"
#include "link/commands.h"
#include "link/connection.h"
#include "link/transport.h"
#include "machine/machine_supervisor.h"
#include "machine/outputs.h"
#include "machine/station.h"
#include "ui/config/button_row.h"
#include "ui/config/lamp_widget.h"
#include "ui/station_dialogs.h"
#include "ui/touch_input.h"

namespace mivora::ui {

namespace {

constexpr int kTouchHeight = 44;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A list whose open popup holds the input lamps still, so the timer does not disturb it.
class PopupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May be left empty. It gets true just before the list opens and false after it has closed.
    std::function<void(bool)> onPopup;
    void showPopup() override
    {
        // Called before the list opens, so the timer is already stopped when the popup appears.
        if (onPopup)
            onPopup(true);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onPopup)
            onPopup(false);
    }
};

// Tests for the name prefix. These cells are in the page's control list but are built by
// BuildToolChangeGrid, so BuildPage skips them.
bool IsGridCell(const CfgControl& c)
{
    return c.name.rfind("StrGridTCPos", 0) == 0;
}

QLabel* Caption(const std::string& text, QWidget* parent)
{
    auto* label = new QLabel(Q(text), parent);
    label->setMinimumHeight(kTouchHeight);
    return label;
}

}  // namespace

TAndConfigDialog::TAndConfigDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("AndConfigDialog");
    setWindowTitle("Nastavení");
    setModal(true);
    // Sizes only; the colours come from the station's style.
    setStyleSheet(
        "QWidget { font-size: 12pt; }"
        "QLabel#PageTitle { font-size: 17pt; font-weight: bold; }"
        "QCheckBox::indicator, QRadioButton::indicator { width: 26px; height: 26px; }"
        "QSlider { min-height: 40px; }");
    // As large as the station's screen allows, never beyond it (the pages scroll).
    const QSize room = parent ? parent->window()->size() : screen()->availableGeometry().size();
    // A parent window of 1280 x 800 gives exactly that size, one of 1920 x 1080 gives 1360 x 820.
    resize(std::min(1360, room.width()), std::min(820, room.height()));

    inputTimer_ = new QTimer(this);
    inputTimer_->setObjectName("InputTimer");
    connect(inputTimer_, &QTimer::timeout, this, [this] { InputTimerTick(); });
    outputTimer_ = new QTimer(this);
    outputTimer_->setObjectName("OutputTimer");
    connect(outputTimer_, &QTimer::timeout, this, [this] { RefreshOutputLamps(); });

    pages_ = ConfigPages(styles_);
    menu_ = new QListWidget(this);
    menu_->setObjectName("LboxMenu");
    menu_->setFixedWidth(200);
    menu_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName("TabControl1");
    // The menu item and the stack page are added in the same pass, so menu row n and stack index n
    // mean the same page. ShowPage relies on this.
    for (const CfgPage& page : pages_) {
        auto* item = new QListWidgetItem(Q(page.caption), menu_);
        item->setSizeHint(QSize(180, 50));
        stack_->addWidget(BuildPage(page));
    }
    connect(menu_, &QListWidget::currentRowChanged, this, [this](int row) { ShowPage(row); });
    // Connected after the pages were added, so building the stack does not trigger it. The
    // intervals are read again on each signal, with 20 ms as the floor, and a page's timer stops
    // as soon as another page becomes current.
    connect(stack_, &QStackedWidget::currentChanged, this, [this](int page) {
        inputTimer_->setInterval(std::max(20, RGlob.IntTimInterval));
        outputTimer_->setInterval(std::max(20, RGlob.StatTimInterval));
        page == kCfgInputsPage ? inputTimer_->start() : inputTimer_->stop();
        page == kCfgOutputsPage ? outputTimer_->start() : outputTimer_->stop();
    });

    help_ = new QTextBrowser(this);
    help_->setObjectName("WebHelp");
    help_->setOpenExternalLinks(false);
    // Help lies beside the whole page stack, not inside it, so opening and closing it leaves the
    // current page as it was.
    body_ = new QStackedWidget(this);
    body_->addWidget(stack_);
    body_->addWidget(help_);

    auto* top = new QHBoxLayout;
    top->addWidget(menu_);
    top->addWidget(body_, 1);

    const ButtonRow buttons = MakeButtonRow(this, "Help", "SbtnHelp");
    cancelBtn_ = buttons.cancel;
    helpBtn_ = buttons.middle;
    // A click flips the check mark by itself, but F1, OK and Cancel also open or close the help.
    // The handlers therefore set the mark explicitly to match what is shown.
    helpBtn_->setCheckable(true);
    okBtn_ = buttons.ok;
    connect(okBtn_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(helpBtn_, &QPushButton::clicked, this, [this] { HelpClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons.layout);
    // The first page added is already current in the stack, so ShowPage ends up emitting
    // currentChanged itself, and the timer rule runs for page 0 too.
    menu_->setCurrentRow(0);
}

TAndConfigDialog::~TAndConfigDialog() = default;

// ---- building the pages ----

QWidget* TAndConfigDialog::BuildPage(const CfgPage& page)
{
    auto* content = new QWidget;
    content->setObjectName(Q(page.name));
    auto* box = new QVBoxLayout(content);
    auto* title = new QLabel(Q(page.caption), content);
    title->setObjectName("PageTitle");
    box->addWidget(title);

    if (page.name == "Tabinputs") {
        box->addWidget(BuildInputsPage(page));
    } else {
        // One grid per group of controls.
        QGridLayout* grid = nullptr;
        std::string section = "\x01";
        int row = 0;
        int col = 0;
        for (const CfgControl& c : page.controls) {
            if (IsGridCell(c))
                continue;
            // A new grid starts whenever the section differs from the previous control's. Controls
            // of one section must therefore stand together in the table; a section that returns
            // later would get a second box.
            if (c.section != section || !grid) {
                section = c.section;
                // Controls without a section go into a plain widget, with no frame or title.
                QWidget* host = section.empty() ? new QWidget(content) : new QGroupBox(Q(section), content);
                grid = new QGridLayout(host);
                grid->setHorizontalSpacing(10);
                // A control column takes two grid columns, caption and widget. With two columns
                // the cells use 0 to 3, and the empty column 4 takes the spare width, which keeps
                // the controls to the left.
                grid->setColumnStretch(2 * page.columns, 1);
                box->addWidget(host);
                row = col = 0;
            }
            AddControl(c, grid, row, col, page.columns);
        }
    }
    // The extras come after the loop because BuildToolChangeGrid looks up the axis check boxes in
    // controls_, where AddControl has just put them.
    if (page.name == "TabSys")
        AddSystemExtras(box);
    else if (page.name == "TabCom")
        AddLinkExtras(box);
    else if (page.name == "TabOutputs")
        AddOutputTests(box);
    else if (page.name == "TabToolChange")
        box->addWidget(BuildToolChangeGrid());
    box->addStretch();

    auto* scroll = new QScrollArea;
    // The scroll area takes ownership of the content; the stack later takes the scroll area.
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// Places one control and moves the caller's row and col on to the next free cell, so consecutive
// calls fill the grid from left to right. With two columns the third control lands in row 1,
// column 0.
void TAndConfigDialog::AddControl(const CfgControl& c, QGridLayout* grid, int& row, int& col, int columns)
{
    QWidget* w = MakeControlWidget(c);
    controls_[c.name] = w;
    if (c.rule == CfgRule::Sensors) {  // a row of its own
        // A partly filled row is left as it is. With row 3 and col 1 the group goes into row 4,
        // and the next control starts in row 5.
        if (col != 0)
            ++row;
        grid->addWidget(w, row++, 0, 1, 2 * columns);
        col = 0;
        return;
    }
    // A check box carries its own caption, so it spans the caption and widget columns.
    if (c.rule == CfgRule::Check) {
        grid->addWidget(w, row, 2 * col, 1, 2);
    } else if (c.rule == CfgRule::Color) {
        auto* cell = new QWidget;
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(w);
        h->addWidget(new QLabel(Q(c.caption)), 1);
        grid->addWidget(cell, row, 2 * col, 1, 2);
    } else {
        grid->addWidget(Caption(c.caption, w->parentWidget()), row, 2 * col);
        grid->addWidget(w, row, 2 * col + 1);
    }
    if (++col == columns) {
        col = 0;
        ++row;
    }
}

// Creates the widget for a table entry without a parent; the layout it is added to gives it one.
// The caller enters it in controls_, without which the form functions would not find it.
QWidget* TAndConfigDialog::MakeControlWidget(const CfgControl& c)
{
    QWidget* w = nullptr;
    switch (c.rule) {
        case CfgRule::Check:
            w = new QCheckBox(Q(c.caption));
            break;
        case CfgRule::Color: {
            auto* circle = new ColorCircle;
            // The name is captured by value, since c refers into pages_, which Prepare and
            // FillControls replace while the button lives on.
            connect(circle, &QPushButton::clicked, this, [this, name = c.name] { ColorPickClick(name); });
            w = circle;
            break;
        }
        case CfgRule::Alpha: {
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setMinimumWidth(140);
            w = slider;
            break;
        }
        case CfgRule::Sensors: {
            auto* group = new QGroupBox(Q(c.caption));
            auto* h = new QHBoxLayout(group);
            sensors_ = new QButtonGroup(this);
            static const char* const names[] = {"RBtnNoSensor", "RBtnPohybSens", "RBtnPevnySens", "RBtnObaSens"};
            // The button id is the entry's index, and that id is what ReadForm and WriteForm
            // exchange as the position. The names array has four places, so the table may list at
            // most four sensor entries.
            for (size_t i = 0; i < c.entries.size(); ++i) {
                auto* radio = new QRadioButton(Q(c.entries[i]), group);
                radio->setObjectName(names[i]);
                radio->setMinimumHeight(kTouchHeight);
                sensors_->addButton(radio, static_cast<int>(i));
                h->addWidget(radio);
            }
            w = group;
            break;
        }
        default:
            if (IsEditRule(c.rule)) {
                auto* edit = new QLineEdit;
                edit->setMinimumWidth(110);
                edit->setMaximumWidth(c.rule == CfgRule::Text ? 420 : 180);
                // Free text gets the character keypad, the other edit rules the numeric one.
                WatchEdit(edit, c.rule == CfgRule::Text);
                w = edit;
            } else {
                auto* combo = new QComboBox;
                for (const std::string& e : c.entries)
                    combo->addItem(Q(e));
                combo->setMinimumWidth(110);
                combo->setMaximumWidth(260);
                w = combo;
            }
    }
    w->setObjectName(Q(c.name));
    // Keeps a larger minimum height the widget already has. The sensor group gets no minimum here
    // because its radio buttons carry their own.
    w->setMinimumHeight(std::max(w->minimumHeight(), c.rule == CfgRule::Sensors ? 0 : kTouchHeight));
    return w;
}

QWidget* TAndConfigDialog::BuildInputsPage(const CfgPage& page)
{
    auto* host = new QWidget;
    auto* grid = new QGridLayout(host);
    grid->setVerticalSpacing(2);
    const char* const heads[] = {"Stav", "", "Č.", "Jméno", "Polarita", "Přerušení"};
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new QLabel(heads[i]), 0, i);
    // Row 0 holds the headings, so input n sits in row n + 1: input 0 in row 1, input 15 in row
    // 16.
    for (int n = 0; n < 16; ++n) {
        const int row = n + 1;
        inputLamps_[n] = new LampWidget(host, 24);
        inputLamps_[n]->setObjectName(QString("CircIn%1").arg(n));
        inputStates_[n] = new QLabel("0", host);
        inputStates_[n]->setObjectName(QString("LbInState%1").arg(n));
        grid->addWidget(inputLamps_[n], row, 0);
        grid->addWidget(inputStates_[n], row, 1);
        grid->addWidget(new QLabel(QString::number(n)), row, 2);
    }
    for (const CfgControl& c : page.controls) {
        if (c.rule == CfgRule::Check) {
            auto* check = MakeControlWidget(c);
            controls_[c.name] = check;
            // Row 17 is the first one below the sixteen inputs.
            grid->addWidget(check, 17, 0, 1, 6);
            continue;
        }
        QWidget* w = nullptr;
        int column = 3;
        if (c.rule == CfgRule::Text) {
            w = MakeControlWidget(c);
            // The cast relies on MakeControlWidget creating a QLineEdit for the Text rule.
            static_cast<QLineEdit*>(w)->setMaxLength(40);
            w->setFixedWidth(320);
        } else {
            // Lists whose name does not begin with this prefix are treated as interrupt lists and
            // go to column 5.
            const bool polarity = c.name.rfind("CboxInPol", 0) == 0;
            auto* combo = new PopupCombo;
            for (const std::string& e : c.entries)
                combo->addItem(Q(e));
            combo->setObjectName(Q(c.name));
            combo->setMinimumHeight(kTouchHeight - 4);
            const int n = c.index;
            combo->onPopup = [this](bool open) { open ? inputTimer_->stop() : inputTimer_->start(); };
            // Connected after the entries were added, because the first addItem already changes
            // the current index. The input number and the kind of list are captured by value, so
            // they do not depend on the table staying in place.
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [this, n, polarity](int pos) { InputListChanged(n, polarity, pos); });
            w = combo;
            column = polarity ? 4 : 5;
        }
        controls_[c.name] = w;
        grid->addWidget(w, c.index + 1, column);
    }
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(6, 1);
    return host;
}

void TAndConfigDialog::AddSystemExtras(QVBoxLayout* box)
{
    auto* import = new QPushButton("Import CFG");
    import->setObjectName("SbtnImportCfg");
    import->setFixedSize(220, kTouchHeight + 4);
    connect(import, &QPushButton::clicked, this, [this] { ImportClick(); });
    // Stays empty here; Prepare sets the text and decides whether the update notice is visible.
    version_ = new QLabel;
    version_->setObjectName("LabVer");
    updateAvailable_ = new QLabel("Dostupná aktualizace");
    updateAvailable_->setObjectName("LabUpdtAviable");
    updateAvailable_->setStyleSheet("color: #c00000; font-weight: bold;");
    box->addSpacing(12);
    box->addWidget(import);
    box->addWidget(version_);
    box->addWidget(updateAvailable_);
}

void TAndConfigDialog::AddLinkExtras(QVBoxLayout* box)
{
    auto* detect = new QPushButton("Najít KPX");
    detect->setObjectName("SbtnAutoDetect");
    detect->setFixedSize(220, kTouchHeight + 4);
    connect(detect, &QPushButton::clicked, this, [this] { AutoDetectClick(); });
    box->addSpacing(12);
    box->addWidget(detect);

    auto* group = new QGroupBox("KPX hardware");
    auto* grid = new QGridLayout(group);
    const char* const names[] = {"Interpolátor", "Čítač polohy", "Měnič vřetena"};
    const char* const lamps[] = {"CrLedInterpOk", "CrledPoscntOk", "CrLedFreqOk"};
    const char* const labels[] = {"LabVerInterp", "LabVerPoscnt", "LabVerFreq"};
    // The row order must match the module array in ShowKpxInfo: interpolator, position counter,
    // spindle inverter.
    for (int i = 0; i < 3; ++i) {
        moduleLamps_[i] = new LampWidget(group, 24);
        moduleLamps_[i]->setObjectName(lamps[i]);
        moduleVersions_[i] = new QLabel("Neznámé", group);
        moduleVersions_[i]->setObjectName(labels[i]);
        grid->addWidget(moduleLamps_[i], i, 0);
        grid->addWidget(new QLabel(names[i]), i, 1);
        grid->addWidget(moduleVersions_[i], i, 2);
    }
    kpxId_ = new QLabel(group);
    kpxId_->setObjectName("LabKPXid");
    grid->addWidget(new QLabel("ID jednotky"), 3, 1);
    grid->addWidget(kpxId_, 3, 2);
    grid->setColumnStretch(2, 1);
    box->addWidget(group);
}

void TAndConfigDialog::AddOutputTests(QVBoxLayout* box)
{
    auto* group = new QGroupBox("Test výstupů");
    auto* grid = new QGridLayout(group);
    const char* const checks[] = {"ChBoxSpindleTest", "ChBoxCoolantTest", "ChBoxAirblowTest", "ChBoxLaserTest"};
    const char* const captions[] = {"Vřeteno", "Chlazení", "Ofuk", "Laser"};
    const char* const lamps[] = {"CircSpindleTestLed", "CircCoolantTestLed", "CircAirBlowTEstLed", "CircLaserTestLed"};
    // The index i identifies the output everywhere: 0 spindle, 1 coolant, 2 air blow, 3 laser.
    // RefreshOutputLamps and OutputTestClick use the same order, so the arrays must change
    // together.
    for (int i = 0; i < 4; ++i) {
        outputLamps_[i] = new LampWidget(group, 26);
        outputLamps_[i]->setObjectName(lamps[i]);
        outputTests_[i] = new QCheckBox(captions[i], group);
        outputTests_[i]->setObjectName(checks[i]);
        outputTests_[i]->setMinimumHeight(kTouchHeight);
        // Uses clicked, not toggled, so that OutputTestClick can clear the box after a refusal
        // without calling itself again.
        connect(outputTests_[i], &QCheckBox::clicked, this, [this, i](bool on) { OutputTestClick(i, on); });
        grid->addWidget(outputLamps_[i], i, 0);
        grid->addWidget(outputTests_[i], i, 1);
    }
    spindleRpm_ = new QLineEdit(group);
    spindleRpm_->setObjectName("EditSpindleRpmTest");
    controls_["EditSpindleRpmTest"] = spindleRpm_;
    spindleRpm_->setMinimumHeight(kTouchHeight);
    WatchEdit(spindleRpm_, false);
    grid->addWidget(new QLabel("Otáčky testu [ot/min.]"), 0, 2);
    grid->addWidget(spindleRpm_, 0, 3);
    grid->setColumnStretch(4, 1);
    box->addSpacing(12);
    box->addWidget(group);
}

QWidget* TAndConfigDialog::BuildToolChangeGrid()
{
    auto* group = new QGroupBox("Polohy výměny nástrojů [mm]");
    group->setObjectName("StrGridTCPos");
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    const char* const heads[] = {"Nástroj", "X", "Y", "Z"};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(new QLabel(heads[i]), 0, i);
    grid->setColumnStretch(4, 1);
    // Tool n occupies grid row n and axis a column a + 1, so the Y cell of T5 is at row 5, column
    // 2. The cells are registered under ToolChangeCellName, which WriteForm uses to find them.
    for (int n = 1; n <= 64; ++n) {
        grid->addWidget(new QLabel(QString("T%1").arg(n)), n, 0);
        for (int a = 0; a < 3; ++a) {
            auto* edit = new QLineEdit(group);
            const std::string name = ToolChangeCellName(n, a);
            edit->setObjectName(Q(name));
            edit->setMinimumHeight(kTouchHeight - 6);
            edit->setMaximumWidth(160);
            WatchEdit(edit, false);
            controls_[name] = edit;
            grid->addWidget(edit, n, a + 1);
        }
    }
    // Uses toggled, which also fires when WriteForm sets the box; the handler checks cfgOnShow_
    // for that reason. An axis without a check box is skipped.
    for (int a = 0; a < 3; ++a)
        if (auto* use = qobject_cast<QCheckBox*>(Control(ToolChangeUseName(a))))
            connect(use, &QCheckBox::toggled, this, [this, a](bool on) { ToolChangeColumnToggled(a, on); });
    return group;
}

// Stores the keypad kind on the edit itself, where eventFilter reads it back. An edit that has not
// passed through here does not open a keypad.
void TAndConfigDialog::WatchEdit(QLineEdit* edit, bool characters)
{
    edit->setProperty("charKeypad", characters);
    edit->installEventFilter(this);
}

// ---- form <-> widgets ----

QWidget* TAndConfigDialog::Control(const std::string& name) const
{
    // An unknown name gives null. qobject_cast passes null through, so callers need to test just
    // the result of their cast.
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

ConfigForm TAndConfigDialog::ReadForm() const
{
    ConfigForm form;
    form.styles = styles_;
    for (const CfgPage& page : pages_) {
        for (const CfgControl& c : page.controls) {
            QWidget* w = Control(c.name);
            // The widget's type, not the table rule, decides which map of the form gets the value;
            // the sensor group is the exception, as its value is held by the button group. A
            // control without a widget adds nothing to the form.
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                form.text[c.name] = edit->text().toStdString();
            else if (auto* check = qobject_cast<QCheckBox*>(w))
                form.check[c.name] = check->isChecked();
            else if (auto* circle = qobject_cast<ColorCircle*>(w))
                form.color[c.name] = circle->Bgr();
            else if (auto* slider = qobject_cast<QSlider*>(w))
                form.slider[c.name] = slider->value() / 100.0;
            else if (auto* combo = qobject_cast<QComboBox*>(w))
                form.pos[c.name] = combo->currentIndex();
            else if (c.rule == CfgRule::Sensors)
                form.pos[c.name] = sensors_->checkedId();
        }
    }
    return form;
}

// Copies the form into the widgets by name and skips entries with no widget of the matching type.
// Setting values fires the change signals, so callers keep cfgOnShow_ set during the call.
void TAndConfigDialog::WriteForm(const ConfigForm& form)
{
    for (const auto& [name, text] : form.text)
        if (auto* edit = qobject_cast<QLineEdit*>(Control(name)))
            edit->setText(Q(text));
    for (const auto& [name, on] : form.check)
        if (auto* check = qobject_cast<QCheckBox*>(Control(name)))
            check->setChecked(on);
    for (const auto& [name, bgr] : form.color)
        if (auto* circle = qobject_cast<ColorCircle*>(Control(name)))
            circle->SetBgr(bgr);
    // Rounding matters here: 0.29 * 100 is slightly below 29 in floating point, and plain
    // truncation would set the slider to 28.
    for (const auto& [name, value] : form.slider)
        if (auto* slider = qobject_cast<QSlider*>(Control(name)))
            slider->setValue(static_cast<int>(std::lround(value * 100)));
    for (const auto& [name, pos] : form.pos) {
        if (auto* combo = qobject_cast<QComboBox*>(Control(name))) {
            combo->setCurrentIndex(pos);
        } else if (name == "RBtnSensors" && sensors_) {
            // button() returns null for an id outside the group, such as the -1 ReadForm stores
            // when nothing is checked; the selection then stays as it is.
            if (QAbstractButton* radio = sensors_->button(pos))
                radio->setChecked(true);
        }
    }
    // The grid after its check boxes, whose change handlers fill it from the model.
    for (int a = 0; a < 3; ++a)
        for (int n = 1; n <= 64; ++n)
            if (auto* edit = qobject_cast<QLineEdit*>(Control(ToolChangeCellName(n, a)))) {
                // at() throws if the key is missing, so the form must hold a text for each grid
                // cell that has a widget, plus the three axis flags.
                edit->setText(Q(form.text.at(ToolChangeCellName(n, a))));
                edit->setEnabled(form.check.at(ToolChangeUseName(a)));
            }
}

void TAndConfigDialog::FillControls()
{
    const std::vector<std::string> styles = StyleListEntries(styles_);
    // When the list of styles has changed, the table and the list box are rebuilt before
    // WriteForm, because the stored position refers to the new entries.
    if (styles != styles_) {
        styles_ = styles;
        pages_ = ConfigPages(styles_);
        if (auto* combo = qobject_cast<QComboBox*>(Control("CboxStyle"))) {
            combo->clear();
            for (const std::string& s : styles_)
                combo->addItem(Q(s));
        }
    }
    // Hands the lamps the stored polarity and interrupt settings. Choices made in the lists later
    // go to lamps_ and reach the settings only through OkClick.
    lamps_.Start(IntrPolarita, IntrEnable);
    WriteForm(CfgToForm(styles_));
}

// ---- showing ----

void TAndConfigDialog::Prepare()
{
    TLog::Sys("Sys:MachineParamDg Open");
    detectRequested_ = false;
    // Taken before anything in the dialog can change the settings; done restores it unless the
    // dialog was accepted.
    snapshot_ = ParamSnapshot::Take();
    version_->setText(Q(ConfigVersionText()));
    updateAvailable_->setVisible(UpdateAvailable());
    cfgOnShow_ = true;
    RefreshOutputLamps();
    if (parentWidget()) {
        // The main window's timer is found by its object name and pauses while the dialog is open.
        // The pointer is kept so that done can start it again.
        mainIntTimer_ = parentWidget()->findChild<QTimer*>("IntTimer");
        if (mainIntTimer_)
            mainIntTimer_->stop();
    }
    // The COM list follows MaxPortNum.
    pages_ = ConfigPages(styles_);
    // The port list is addressed by position, as the first control of the second page. Reordering
    // the table would fill this box with other entries. Clearing it loses the selection, which
    // FillControls sets again below.
    if (auto* ports = qobject_cast<QComboBox*>(Control("CboxComPort"))) {
        ports->clear();
        for (const std::string& e : pages_[1].controls[0].entries)
            ports->addItem(Q(e));
    }
    // Only an empty field gets the minimum speed, so a speed typed earlier survives another
    // Prepare.
    if (spindleRpm_->text().isEmpty())
        spindleRpm_->setText(QString::number(Vreteno.MinOtacky));
    FillControls();
    ShowKpxInfo();
    cfgOnShow_ = false;
    body_->setCurrentWidget(stack_);
    helpBtn_->setChecked(false);
    // The page is usually the current one already, so ShowPage repeats the change signal and the
    // timers start with the intervals now in force.
    ShowPage(CurrentPage());
}

void TAndConfigDialog::ShowKpxInfo()
{
    const KpxInfo info = GetKpxInfo();
    const ModuleView* modules[] = {&info.interp, &info.poscnt, &info.freq};
    for (int i = 0; i < 3; ++i) {
        // A lamp value of 0 marks a module nothing is known about; it is shown grey, without glow
        // and without a version.
        const bool known = modules[i]->lamp != 0;
        moduleLamps_[i]->SetLamp(known ? modules[i]->lamp : kLampGrey, known && modules[i]->glow);
        moduleVersions_[i]->setText(known ? Q(modules[i]->version) : "Neznámé");
    }
    kpxId_->setText(Q(info.id));
}

void TAndConfigDialog::ShowPage(int page)
{
    if (page < 0 || page >= kCfgPageCount)
        return;
    // Menu and stack are brought into step by re-entry. Going from page 0 to 3 first moves the
    // menu row, whose signal calls this again with 3; that second pass finds the menu in place and
    // moves the stack. If both already match, the signal is sent by hand so that the timers are
    // still set.
    if (menu_->currentRow() != page)
        menu_->setCurrentRow(page);  // comes back here
    else if (stack_->currentIndex() != page)
        stack_->setCurrentIndex(page);  // the timer rule follows the page change
    else
        emit stack_->currentChanged(page);
}

int TAndConfigDialog::CurrentPage() const
{
    return stack_->currentIndex();
}

bool TAndConfigDialog::HelpVisible() const
{
    return body_->currentWidget() == help_;
}

QString TAndConfigDialog::InputState(int n) const
{
    // Gives the text last drawn, not a fresh reading; n must be 0 to 15.
    return inputStates_[n]->text();
}

// ---- buttons and keys ----

void TAndConfigDialog::OkClick()
{
    // While help is open, OK closes just the help and leaves the settings untouched.
    if (HelpVisible()) {
        body_->setCurrentWidget(stack_);
        helpBtn_->setChecked(false);
        TLog::Sys("Usr:Ok (help close)");
        return;
    }
    TLog::Sys("Usr:Ok");
    spindle_.Join();  // a spindle test hands the spindle record back first
    // Kept before FormToCfg overwrites it, so the style file is loaded again only when the choice
    // has changed.
    const std::string oldStyle = RGlob.MivoraStyle.Name;
    // The settings must be written first, since the steps below work from the running settings and
    // not from the form.
    FormToCfg(ReadForm());
    ApplyViewCfg();
    ApplyGuiCfg();
    WorkSpaceCheck();
    if (RGlob.MivoraStyle.Name != oldStyle)
        LoadStyle(Q(RGlob.MivoraStyle.Name + ".style"));
    // With the option off, the new values apply to the running program but are not saved to the
    // parameter file here.
    if (RGlob.AutoSaveCfgChange)
        MachineParamSave(RGlob.CfgFileName);
    MarkProgramDirConfigured(RGlob.ProgramDir);  // the operator has confirmed the machine's settings
    RefreshLinkSettings();
    if (RStatus.KpxStatus == 2)
        SetCheckSumMode(CheckSum);
    accept();
}

void TAndConfigDialog::CancelClick()
{
    if (HelpVisible()) {
        body_->setCurrentWidget(stack_);
        helpBtn_->setChecked(false);
        TLog::Sys("Usr:Cancel (help close)");
        return;
    }
    TLog::Sys("Usr:Cancel");
    // Leads to done with a result other than Accepted, which puts the old settings back.
    reject();
}

void TAndConfigDialog::HelpClick()
{
    if (HelpVisible()) {
        body_->setCurrentWidget(stack_);
        helpBtn_->setChecked(false);
        return;
    }
    const QString path = Q(ConfigHelpPath(CurrentPage()));
    if (QFileInfo::exists(path)) {
        help_->setSource(QUrl::fromLocalFile(path));
    } else {
        // The path is escaped because it goes into HTML, where characters such as & or < would
        // otherwise be read as markup.
        help_->setHtml("<h2>Nápověda není k dispozici</h2><p>Soubor " + path.toHtmlEscaped() +
                       " nebyl nalezen. Zkontrolujte, že složka s nápovědou je ve složce programu.</p>");
    }
    body_->setCurrentWidget(help_);
    helpBtn_->setChecked(true);
}

void TAndConfigDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OkClick();
            return;
        case Qt::Key_Escape:
            CancelClick();
            return;
        case Qt::Key_F1:
            HelpClick();
            return;
        // Arrow keys arrive here only if the focused widget has not used them, so moving the
        // cursor inside an edit does not change the page.
        case Qt::Key_Right:
        case Qt::Key_Down:
            ShowPage(CycleConfigPage(CurrentPage(), +1));
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            ShowPage(CycleConfigPage(CurrentPage(), -1));
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// A tap into an edit opens the keypad when the station is set up for a touch screen.
bool TAndConfigDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && RGlob.TouchScreen) {
        // Disabled edits are passed over, which covers the grid cells of an axis whose check box
        // is off. Returning true ends the handling, so the edit itself does not see this release.
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->isEnabled()) {
            edit->property("charKeypad").toBool() ? EditWithCharKeypad(edit) : EditWithNumKeypad(edit);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAndConfigDialog::done(int result)
{
    // Joined before the restore below, so a spindle test has handed its record back by the time
    // the snapshot is put in place.
    spindle_.Join();
    inputTimer_->stop();
    outputTimer_->stop();
    // Null when the main window had no such timer. Clearing the pointer afterwards keeps a second
    // call from starting the timer again.
    if (mainIntTimer_)
        mainIntTimer_->start();
    mainIntTimer_ = nullptr;
    if (result != QDialog::Accepted)
        snapshot_.Restore();  // undoes an import as well
    QDialog::done(result);
}

// ---- live pages ----

void TAndConfigDialog::InputTimerTick()
{
    // Without a link the word is 0, so the lamps are evaluated as if every input bit were zero.
    const uint16_t word = LinkReady ? ReadInputWord(CntAdr) : 0;
    const auto lamps = lamps_.Tick(word);
    for (int n = 0; n < 16; ++n) {
        // Unchanged inputs are skipped, which spares redrawing sixteen lamps and labels on each
        // tick.
        if (!lamps[n].changed)
            continue;
        inputStates_[n]->setText(QString(QChar(lamps[n].state)));
        inputLamps_[n]->SetLamp(lamps[n].color, lamps[n].glow);
    }
}

void TAndConfigDialog::InputListChanged(int n, bool polarity, int pos)
{
    if (cfgOnShow_)
        return;
    // The change goes to the lamps alone, so the operator sees its effect on the live inputs at
    // once, while the stored settings wait for OK.
    polarity ? lamps_.SetPolarity(n, pos) : lamps_.SetInterrupt(n, pos);
    inputTimer_->start();
}

void TAndConfigDialog::RefreshOutputLamps()
{
    // The lamps follow the status flags, not the check boxes, so they show what the program has
    // recorded as active.
    const bool active[] = {RStatus.SpindleActive, RStatus.CoolantActive, RStatus.AirBlowActive, RStatus.LaserActive};
    for (int i = 0; i < 4; ++i) {
        const mivora::OutputLamp lamp = OutputTestLamp(active[i]);
        outputLamps_[i]->SetLamp(lamp.color, lamp.glow);
    }
}

void TAndConfigDialog::OutputTestClick(int output, bool on)
{
    // Nothing is switched on while a job has the machine or the alarm locks it; switching
    // off stays with the spindle's own rule (a held machine is stopped first).
    std::string why;
    // Switching off skips the supervisor because of the short-circuit, so an output can still be
    // turned off while a job holds the machine.
    if (on && !Supervisor().MayAcquire(MachineJob::Spindle, &why)) {
        TLog::Sys("Err:Output test refused");
        outputTests_[output]->setChecked(false);
        ShowMsgDialog(why, TMsgType::mtWarning, 0);
        return;
    }
    if (output == 0) {
        double rpm = 0;
        // A speed that cannot be parsed ends the call before the spindle test starts.
        if (!ParseNumber(spindleRpm_->text().toStdString(), 1, false, rpm))
            return;
        // The speed must be in place before Start. The fraction is cut off, so 1500.7 becomes
        // 1500.
        OrigOtacky = TruncToInt(rpm);
        // The spindle test outlives this call; OkClick and done join it before they go on.
        spindle_.Start(HeadlessUiBridge(), on ? 3 : 5, false);
    } else {
        const OutputKind* kinds[] = {&kChlazeniOut, &kOfukOut, &kLaserOut};
        // The array leaves out the spindle, hence the shift by one: the laser is output 3 and
        // kinds[2].
        TestOutputSwitch(*kinds[output - 1], on);
    }
    // Redraws at once instead of waiting for the next tick of the output timer.
    RefreshOutputLamps();
}

void TAndConfigDialog::ToolChangeColumnToggled(int axis, bool enabled)
{
    if (cfgOnShow_)
        return;  // the fill sets the grid itself
    // An empty form serves as a carrier: FillToolChangeColumn puts in the texts for this axis, and
    // only the cells named there are written and enabled or disabled.
    ConfigForm form;
    FillToolChangeColumn(form, axis, enabled);
    for (const auto& [name, text] : form.text)
        if (auto* edit = qobject_cast<QLineEdit*>(Control(name))) {
            edit->setText(Q(text));
            edit->setEnabled(enabled);
        }
}

void TAndConfigDialog::ColorPickClick(const std::string& name)
{
    auto* circle = qobject_cast<ColorCircle*>(Control(name));
    if (!circle)
        return;
    // Used as the picker's title if no table entry has this name.
    std::string caption = "Neznámé";
    for (const CfgPage& page : pages_)
        for (const CfgControl& c : page.controls)
            if (c.name == name)
                caption = c.caption;
    // Passed in as the starting colour and read back as the choice. The circle changes only when
    // the picker confirms, and the settings get the colour with OK.
    uint32_t bgr = circle->Bgr();
    if (PickColor(this, Q(caption), bgr))
        circle->SetBgr(bgr);
}

// The station's own file dialog: the same look on every desktop, and touch-sized.
void TAndConfigDialog::ImportClick()
{
    TLog::Sys("Usr:Import CFG");
    QFileDialog picker(this, kImportDialogTitle, QDir::homePath());
    picker.setObjectName("OpenDialog");
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setFileMode(QFileDialog::ExistingFile);
    // Qt takes the file pattern from the parentheses at the end of the filter text.
    picker.setNameFilter(QString(kImportFilterCaption) + " (" + kImportFilterPattern + ")");
    picker.setLabelText(QFileDialog::LookIn, "Hledat v:");
    picker.setLabelText(QFileDialog::FileName, "Název souboru:");
    picker.setLabelText(QFileDialog::FileType, "Typ souborů:");
    picker.setLabelText(QFileDialog::Accept, "Otevřít");
    picker.setLabelText(QFileDialog::Reject, "Zrušit");
    picker.resize(1000, 640);
    if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
        ImportFrom(picker.selectedFiles().front());
}

void TAndConfigDialog::ImportFrom(const QString& path)
{
    if (path.isEmpty())
        return;
    // The import writes straight into the running settings, so the widgets have to be filled again
    // afterwards. If it fails, they stay as they are.
    if (!ImportMachineParam(path.toStdString()))
        return;
    // Without the flag, refilling the lists and check boxes would run their change handlers as if
    // the operator had made the choices.
    cfgOnShow_ = true;
    FillControls();
    cfgOnShow_ = false;
}

void TAndConfigDialog::AutoDetectClick()
{
    TLog::Sys("Usr:AutoDetect");
    // The request is only noted here, because ExecConfigDialog opens the search once this dialog
    // has closed. Rejecting drops unsaved edits and restores the snapshot.
    detectRequested_ = true;
    reject();
}

// ---- entry ----

bool ExecConfigDialog(QWidget* parent)
{
    TAndConfigDialog dialog(parent);
    dialog.Prepare();
    const bool ok = dialog.exec() == QDialog::Accepted;
    TLog::Sys("Sys:MachineParamDg Close");
    // By now done has already restored the snapshot, so it cannot undo settings that the search
    // takes over. The return value stays false in this case, whatever the search finds.
    if (dialog.DetectRequested())
        ExecAutoDetectDialog(parent);
    return ok;
}

}  // namespace mivora::ui
