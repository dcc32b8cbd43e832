#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace tesselvo {

class SourceDocument;

// The line below the controls (标签4): the source file's name, whether the
// text has unsaved changes and the file's folder; or, until the text is
// next edited, what was just done ("源文件已保存到 …"). The state ends with
// how many problems the text has, after whether long lines were broken
// since the text was opened.
class StateLine : public QObject
{
    Q_OBJECT

public:
    StateLine(QLabel *label, SourceDocument &document, QObject *parent);

    // The document's state, as it stands.
    void showState();
    // What was just done; read out as well, for those who do not see the
    // line. A `detail` is the line's tooltip and what is read out.
    void showDone(const QString &text, const QString &detail = QString());
    // How many problems the text has, told after its state ("· 7 处问题")
    // when there are any.
    void setProblemCount(int count);

private:
    QLabel *m_label;
    SourceDocument &m_document;
    bool m_showingDone = false;
    int m_problems = 0;
};

} // namespace tesselvo
