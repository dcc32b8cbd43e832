#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace tesselvo {

// The maker's notice: the head page as a heading, the body page below it,
// both shown as plain text.
class NoticeWindow : public QDialog
{
    Q_OBJECT

public:
    NoticeWindow(QWidget *owner, const QString &headPage, const QString &bodyPage);

    // Fills the two labels from the pages; runs when the window is made.
    void onNoticeCreated();

private:
    QString m_headPage;
    QString m_bodyPage;
    QLabel *标签2 = nullptr; // heading
    QLabel *标签1 = nullptr; // body
};

} // namespace tesselvo
