#pragma once

#include "compiler/compile.h"

#include <QDialog>

class QCheckBox;

namespace tesselvo {

// 文件 → 网页选项: how pages are made, for the compile and the preview.
// Nothing is set by default, which makes exactly the translated text.
class PageOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PageOptionsDialog(QWidget *owner);

    void setOptions(const PageOptions &options);
    PageOptions options() const;

private:
    QCheckBox *m_declareCharset = nullptr;
    QCheckBox *m_utf8 = nullptr;
    QCheckBox *m_commandsOnly = nullptr;
};

} // namespace tesselvo
