/*
 * Wraps the toolkit's colour picker in a modal dialog with its own caption and touch buttons. Pick
 * loads the colour, blocks until the dialog closes and hands back the choice; both ways of closing
 * are logged.
 */
#include "ui/dialogs/color_dialog.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "core/event_log.h"
#include "ui/dialogs/dialog_look.h"

namespace mivora::ui {

TAndColorDialog::TAndColorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("AndColorDialog");
    setWindowTitle("Mivora Dazuv");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    caption_ = new QLabel(this);
    caption_->setObjectName("LabValue");
    caption_->setFont(PointFont(18, true));
    caption_->setAlignment(Qt::AlignCenter);
    // The picker's own widget, embedded without its buttons: the dialog has the station's.
    panel_ = new QColorDialog(this);
    panel_->setObjectName("ColorPanel");
    // The picker is itself a dialog, so it would open as a separate window without this flag.
    panel_->setWindowFlags(Qt::Widget);
    panel_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);

    auto* ok = TouchButton("OK", "SbtnOk", this);
    auto* cancel = TouchButton("Cancel", "SbtnCancel", this);
    connect(ok, &QPushButton::clicked, this, &TAndColorDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TAndColorDialog::CancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(panel_, 1);
    layout->addLayout(ButtonRow(cancel, nullptr, ok));
}

// Writes to the caller's colour only on confirmation. Alpha is forced to 255 on the way in and
// out, so a half-transparent input returns opaque after OK.
bool TAndColorDialog::Pick(const QString& caption, QColor& color)
{
    TLog::Sys("Sys:ColorDg Open");
    caption_->setText(caption);
    QColor opaque = color;
    opaque.setAlpha(255);
    panel_->setCurrentColor(opaque);
    const bool confirmed = exec() == Accepted;
    if (confirmed) {
        color = panel_->currentColor();
        color.setAlpha(255);
    }
    TLog::Sys("Sys:ColorDg Close");
    return confirmed;
}

void TAndColorDialog::OkClick()
{
    TLog::Sys("Usr:Ok");
    accept();
}

void TAndColorDialog::CancelClick()
{
    TLog::Sys("Usr:Cancel");
    // The qualified call is essential: a plain reject() would reach the override below, which
    // calls back here without end.
    QDialog::reject();
}

// Escape and the window's close button arrive here, so they are logged like the Cancel button.
void TAndColorDialog::reject()
{
    CancelClick();
}

void TAndColorDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OkClick();
    else
        QDialog::keyPressEvent(event);
}

}  // namespace mivora::ui
