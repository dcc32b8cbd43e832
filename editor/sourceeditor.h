#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace tesselvo {

// The code editor: a plain text editor that shows the tooltips of the
// highlighter's marks under the mouse, and takes a source file (".rrr")
// dropped on it as a request to open that file.
class SourceEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SourceEditor(QWidget *parent = nullptr);

    // The tooltip of the mark on the character at `position` in the
    // document, or an empty text.
    QString toolTipAt(int position) const;

signals:
    void sourceFileDropped(const QString &path);

protected:
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The first source file among dropped data, or an empty text.
QString droppedSourceFile(const QMimeData *data);

} // namespace tesselvo
