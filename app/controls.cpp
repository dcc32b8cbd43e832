/*
 * Paints the label's text itself, in its text colour and alignment, breaking at word boundaries
 * and inside a word when no boundary fits the width.
 */
#include "controls.h"

#include <QPainter>
#include <QTextOption>

namespace tesselvo {

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(contentsRect()), text(), option);
}

} // namespace tesselvo
