/*
 * Builds a modal dialog of two labels: the constructor lays them out with fonts and colours but no
 * text, then onNoticeCreated fills 标签2 from the head page and 标签1 from the body page kept in the
 * members.
 */
#include "notice/noticewindow.h"

#include "shell/blockingwindow.h"
#include "shell/fontfallback.h"
#include "shell/outersize.h"
#include "shell/placedcontrols.h"

namespace tesselvo {

namespace {

// Setting the WindowText role changes the colour a QLabel draws its text in, leaving the rest of
// its palette as it was.
void colour(QLabel *label, const QColor &text)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
}

} // namespace

NoticeWindow::NoticeWindow(QWidget *owner, const QString &headPage, const QString &bodyPage)
    : QDialog(owner), m_headPage(headPage), m_bodyPage(bodyPage)
{
    setObjectName(QStringLiteral("noticeWindow"));
    // The window has no title of its own.
    setAccessibleName(QStringLiteral("通知"));
    setModal(true);
    keepBlockingWindowInView(this);
    setFont(namedFont(QStringLiteral("宋体"), 12));

    标签2 = textLabel(this, "标签2", QString(), 8, 8, 408, 48);
    标签2->setAlignment(Qt::AlignCenter);
    标签2->setFont(namedFont(QStringLiteral("华文行楷"), 29, true));
    colour(标签2, Qt::red);
    标签2->setAccessibleDescription(QStringLiteral("通知的标题"));

    标签1 = textLabel(this, "标签1", QString(), 16, 64, 392, 160, true);
    标签1->setFont(namedFont(QStringLiteral("宋体"), 16, true));
    colour(标签1, Qt::blue);
    标签1->setAccessibleDescription(QStringLiteral("通知的内容"));

    keepOuterSize(this, QSize(433, 264));
    move(50, 50);
    // Must follow the creation of both labels, since it writes into them.
    onNoticeCreated();
}

void NoticeWindow::onNoticeCreated()
{
    标签1->setText(m_bodyPage);
    标签2->setText(m_headPage);
}

} // namespace tesselvo
