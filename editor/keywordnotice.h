#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

class QLabel;
class QTextDocument;
class QTimer;

namespace tesselvo {

class PageSettings;

// The bar above the editor that says, once per text, that words of the
// visible text are command words the compile turns English
// ("祝大家身体健康" → "祝大家body健康"), with the page option that keeps
// them one click away. Not a dialog: the user goes on typing.
class KeywordNotice : public QFrame
{
    Q_OBJECT

public:
    KeywordNotice(QTextDocument *document, PageSettings &settings, QWidget *parent = nullptr);

    // A new text: the bar may come once more.
    void forgetShown();
    // Looks at the text now rather than after the next pause.
    void checkNow();
    QString message() const;
    // Stands over the top of `area`, which it shares with `editor`: while
    // the bar shows, the editor gives up the bar's height. Again whenever
    // the area moves or grows.
    void shareArea(QWidget *editor, QRect area);

    // How many command words the visible text of `text` holds, up to
    // kLookedAt characters of it, and the first one.
    struct Count
    {
        int count = 0;
        QString first;
        bool whole = true; // all the text was looked at
    };
    static Count countKeywords(const QString &text, const PageSettings &settings);
    static constexpr int kLookedAt = 1 << 20;

signals:
    // The bar came or went (the area it shares is placed again by then).
    void shownChanged(bool shown);

private:
    void showCount(const Count &count);
    void dismiss();
    void placeInArea();

    QTextDocument *m_document;
    PageSettings &m_settings;
    QTimer *m_pause;
    QLabel *m_label;
    bool m_shownForText = false;
    QPointer<QWidget> m_editor;
    QRect m_area;
};

} // namespace tesselvo
