#pragma once

#include <QMenu>

namespace tesselvo {

class SourceDocument;

// 文件 → 最近打开: the document's recent source files, newest first, each
// opened by its number; filled afresh each time it opens, since another
// editor may have opened files since.
class RecentMenu : public QMenu
{
    Q_OBJECT

public:
    RecentMenu(SourceDocument &document, QWidget *parent);

private:
    void fill();

    SourceDocument &m_document;
};

} // namespace tesselvo
