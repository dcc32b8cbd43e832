#include "shell/placedcontrols.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace tesselvo {

// Lines are spaced by the font's full height: some Chinese faces report a
// negative leading, which would draw the lines into each other.
void WrappingLabel::paintEvent(QPaintEvent *)
{
    QRectF area(contentsRect());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(area);
    for (const QString &paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font(), this);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, y));
            y += line.ascent() + line.descent();
        }
        layout.endLayout();
        layout.draw(&painter, area.topLeft());
        area.setTop(area.top() + y);
        if (area.height() <= 0)
            break;
    }
}

} // namespace tesselvo
