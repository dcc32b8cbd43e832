#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QSpinBox;

namespace tesselvo {

// One compact dialog for the editor's appearance: face, size, style
// (bold, slant, underline, strike-out) and text colour, with a sample of
// Chinese and Latin text showing the choice as the editor will.
class FontColourDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FontColourDialog(QWidget *owner = nullptr);

    void setCurrent(const QFont &font, const QColor &colour);
    QFont selectedFont() const { return m_chosen; }
    QColor selectedColour() const;

private:
    void selectColour(const QColor &colour);
    void onColourPicked(int index);
    void showSample();

    QFontComboBox *m_face = nullptr;
    QSpinBox *m_size = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QCheckBox *m_strikeOut = nullptr;
    QComboBox *m_colour = nullptr;
    QLabel *m_sample = nullptr;
    // What was handed in, changed only in the settings the user touches.
    QFont m_chosen;
    int m_lastColourIndex = 0;
};

} // namespace tesselvo
