#pragma once

#include "document/pagetexts.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace tesselvo {

// The window of the live preview as the editor sees it: it shows the pages
// made from the source, scrolls to a text, and says which text a person
// clicked. The browser engine behind it is its own affair.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Shows `page`, whose bytes are in `charset`, with its relative
    // addresses leading into `folder`; the page shown before keeps its
    // place on screen until this one is drawn, and this one takes over its
    // scroll position.
    virtual void showPage(const QByteArray &page, const QByteArray &charset,
                          const QString &folder) = 0;
    // Scrolls, when it is out of view, to the text at `place`.
    virtual void showText(const PageTextPlace &place) = 0;
    // A line above the page for what the person should know about it; an
    // empty text hides it.
    virtual void setNote(const QString &note) = 0;
    // Whether the page's own scripts run (运行网页里的脚本). They do not
    // until the person says so, for a page may come from anyone.
    virtual void setScriptsAllowed(bool allowed) = 0;
    // Whether what the page shows from the web is shown (显示). It is not
    // until the person says so, for a host learns when it is asked.
    virtual void setWebShown(bool shown) = 0;

signals:
    // A person clicked on the text at `place`.
    void textClicked(const tesselvo::PageTextPlace &place);
    // The window was closed; it is no longer shown.
    void closed();
    // The person let the page's scripts run, or stopped them.
    void scriptsAllowedChosen(bool allowed);
    // The person let what the page shows from the web be shown.
    void webShownChosen();
};

} // namespace tesselvo
