#pragma once

#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

// Controls placed as the program's windows describe them: by name and by
// position in pixels within the client area.
namespace tesselvo {

template<typename W>
W *place(QWidget *client, W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setParent(client);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label that breaks its text into lines at its width, inside a word too
// when the word is longer than a line, as long paths and addresses are.
class WrappingLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label showing its text as written (never as markup), in black.
inline QLabel *textLabel(QWidget *client, const char *name, const QString &text, int left, int top,
                         int width, int height, bool wrap = false)
{
    QLabel *label = wrap ? new WrappingLabel(text) : new QLabel(text);
    place(client, label, name, left, top, width, height);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// A multi-line edit box with both scroll bars and no wrapping, as the code
// editor and the page buffer are.
template<class Edit>
Edit *editBox(QWidget *client, const char *name, int left, int top, int width, int height)
{
    auto *edit = place(client, new Edit, name, left, top, width, height);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

} // namespace tesselvo
