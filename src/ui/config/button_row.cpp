/*
 * Creates the three buttons as children of the given parent and lines them up in a layout. The
 * layout has no parent yet, so the caller must add it to its own.
 */
#include "ui/config/button_row.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

#include "core/machine_state.h"

namespace mivora::ui {

ButtonRow MakeButtonRow(QWidget* parent, const QString& middleText, const QString& middleName)
{
    ButtonRow row{new QHBoxLayout, new QPushButton("Cancel", parent), new QPushButton(middleText, parent),
                  new QPushButton("OK", parent)};
    row.cancel->setObjectName("SbtnCancel");
    row.middle->setObjectName(middleName);
    row.ok->setObjectName("SbtnOk");
    const int height = std::max(48, RGlob.PanelBtnsHeight);
    for (QPushButton* b : {row.cancel, row.middle, row.ok}) {
        b->setFixedHeight(height);
        b->setMinimumWidth(160);
        // A focused auto-default button would take Return for itself; without it the key reaches
        // the dialog's own handler.
        b->setAutoDefault(false);
    }
    row.layout->addWidget(row.cancel);
    row.layout->addStretch();
    row.layout->addWidget(row.middle);
    row.layout->addStretch();
    row.layout->addWidget(row.ok);
    return row;
}

}  // namespace mivora::ui
