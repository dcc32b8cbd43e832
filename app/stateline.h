#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace tesselvo {

class SourceDocument;

// The line below the controls (标签4): the source file's name, whether the
// text has unsaved changes and the file's folder; or, until the text is
// next edited, what was just done ("源文件已保存到 …").
class StateLine : public QObject
{
    Q_OBJECT

public:
    StateLine(QLabel *label, SourceDocument &document, QObject *parent);

    // The document's state, as it stands.
    void showState();
    // What was just done; read out as well, for those who do not see the
    // line.
    void showDone(const QString &text);

private:
    QLabel *m_label;
    SourceDocument &m_document;
    bool m_showingDone = false;
};

} // namespace tesselvo
