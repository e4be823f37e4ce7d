#include "ui/dialogs/dialog_look.h"

#include <QBoxLayout>
#include <QFont>
#include <QPushButton>

namespace mivora::ui {

QPushButton* TouchButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(150, kTouchHeight);
    button->setFont(PointFont(16, true));
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);  // Enter and Esc belong to the dialog, not to a button
    return button;
}

QBoxLayout* ButtonRow(QPushButton* cancel, QPushButton* help, QPushButton* ok)
{
    auto* row = new QHBoxLayout;
    // A hidden Cancel keeps its place, so Help stays in the middle.
    QSizePolicy keep = cancel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    cancel->setSizePolicy(keep);
    row->addWidget(cancel);
    row->addStretch(1);
    if (help)
        row->addWidget(help);
    row->addStretch(1);
    row->addWidget(ok);
    return row;
}

QFont PointFont(int points, bool bold)
{
    QFont font;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

}  // namespace mivora::ui
