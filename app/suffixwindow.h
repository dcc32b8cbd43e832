#pragma once

#include <QDialog>

namespace tesselvo {

// Help: what the suffixes of the command tree's words mean.
class SuffixWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SuffixWindow(QWidget *owner);
};

} // namespace tesselvo
