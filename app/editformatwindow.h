#pragma once

#include <QDialog>

namespace tesselvo {

// Help: the one rule of the command language's syntax.
class EditFormatWindow : public QDialog
{
    Q_OBJECT

public:
    explicit EditFormatWindow(QWidget *owner = nullptr);
};

} // namespace tesselvo
