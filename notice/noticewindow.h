#pragma once

#include "pagefetch.h"

#include <QDialog>
#include <QUrl>

class QLabel;

namespace tesselvo {

// The maker's notice: the head page as a heading, the body page below it,
// both shown as plain text.
class NoticeWindow : public QDialog
{
    Q_OBJECT

public:
    NoticeWindow(QWidget *owner, const QUrl &headPage, const QUrl &bodyPage,
                 const FetchLimits &limits);

    // Fills the two labels from the pages; runs when the window is made.
    void onNoticeCreated();

private:
    QUrl m_headPage;
    QUrl m_bodyPage;
    FetchLimits m_limits;
    QLabel *标签2 = nullptr; // heading
    QLabel *标签1 = nullptr; // body
};

} // namespace tesselvo
