/*
 * Lays out a name and three coordinate labels in one row and sizes their fonts from a single line
 * height. The constructor builds the labels first, then fills them with zeros through Show and
 * sizes them through SetLineHeight, both of which need all the labels to exist. Text joins the
 * labels as they stand, so it also reflects text written through Labels.
 */
#include "ui/position_line.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/view/view_pos.h"

namespace mivora::ui {

PositionLine::PositionLine(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName("Panel" + name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    name_ = new QLabel(name, this);
    name_->setObjectName("Lab" + name);
    row->addWidget(name_);
    const char* letters[] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        axes_[a] = new QLabel(this);
        axes_[a]->setObjectName("Lab" + name + letters[a]);
        axes_[a]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(axes_[a]);
        row->addSpacing(24);
    }
    row->addStretch(1);
    Show(Osy{});
    SetLineHeight(25);
}

void PositionLine::Show(const Osy& p)
{
    // The machine texts of `p` (no origin subtracted): the line shows what it is given.
    const PositionTexts texts = MakePositionTexts(p, Osy{}, Osy{}, true);
    for (int a = 0; a < 3; ++a)
        axes_[a]->setText(QString::fromStdString(texts.Mcs[a]));
}

// Height 25 gives 20 px digits and a 15 px name at least 45 px wide. At height 15 the lower limits
// apply: 12 px digits and a 10 px name.
void PositionLine::SetLineHeight(int height)
{
    setFixedHeight(height);
    QFont f("monospace");
    f.setStyleHint(QFont::Monospace);
    f.setBold(true);
    f.setPixelSize(std::max(12, height - 5));
    // Wide enough for the longest coordinate, so the digits never move sideways.
    const int width = QFontMetrics(f).horizontalAdvance("X -9999.999") + 8;
    for (QLabel* label : axes_) {
        label->setFont(f);
        label->setFixedWidth(width);
    }
    // Copies the family and weight already set; only the size differs.
    QFont n = f;
    n.setPixelSize(std::max(10, (height - 5) * 3 / 4));
    name_->setFont(n);
    name_->setMinimumWidth(n.pixelSize() * 3);
}

QString PositionLine::Text() const
{
    QStringList parts{name_->text()};
    for (const QLabel* label : axes_)
        parts << label->text();
    return parts.join(' ');
}

}  // namespace mivora::ui
