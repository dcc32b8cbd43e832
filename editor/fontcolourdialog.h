#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;

namespace tesselvo {

// One dialog for the editor's appearance: Qt's font choice (face, size,
// style, underline, strike-out) together with a text colour.
class FontColourDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FontColourDialog(QWidget *owner = nullptr);

    void setCurrent(const QFont &font, const QColor &colour);
    QFont selectedFont() const;
    QColor selectedColour() const;

private:
    void selectColour(const QColor &colour);
    void onColourPicked(int index);

    QFontDialog *m_font = nullptr;
    QComboBox *m_colour = nullptr;
    int m_lastColourIndex = 0;
};

} // namespace tesselvo
