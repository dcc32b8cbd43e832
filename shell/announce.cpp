#include "shell/announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tesselvo {

// Qt 6.4 has no event that carries a message to screen readers, and they
// read a changed name only from the control that has the focus. What they
// do read out, wherever it stands, is a notification that appears: this
// widget is one, of no size, and its name is the message.
class Announcement : public QWidget
{
    Q_OBJECT

public:
    explicit Announcement(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("announcement"));
        setGeometry(0, 0, 0, 0);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

namespace {

class AnnouncementAccessible : public QAccessibleWidget
{
public:
    explicit AnnouncementAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {}
};

QAccessibleInterface *announcementAccessible(const QString &, QObject *object)
{
    if (auto *announcement = qobject_cast<Announcement *>(object))
        return new AnnouncementAccessible(announcement);
    return nullptr;
}

} // namespace

void announce(QWidget &window, const QString &message)
{
    static const bool known = (QAccessible::installFactory(announcementAccessible), true);
    Q_UNUSED(known);
    auto *announcement = window.findChild<Announcement *>(QString(), Qt::FindDirectChildrenOnly);
    if (!announcement)
        announcement = new Announcement(&window);
    // Hidden and shown again, so that the same message twice is said twice.
    announcement->hide();
    announcement->setAccessibleName(message);
    announcement->show();
}

} // namespace tesselvo

#include "announce.moc"
