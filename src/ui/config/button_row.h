#pragma once
// The button row every dialog shares: Cancel left, the middle button centred, OK right,
// as high as the settings say and never below a fingertip's 48 px.
class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace mivora::ui {

struct ButtonRow {
    QHBoxLayout* layout;
    QPushButton* cancel;
    QPushButton* middle;
    QPushButton* ok;
};

// `middleText`/`middleName`: the centred button ("Help"/"SbtnHelp", "Opakovat"/...).
ButtonRow MakeButtonRow(QWidget* parent, const QString& middleText, const QString& middleName);

}  // namespace mivora::ui
