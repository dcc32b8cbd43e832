#pragma once

#include "editor/contrast.h"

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
    // The editor's background, which the sample shows and the colour must
    // read on.
    void setBackground(const QColor &background);
    QFont selectedFont() const { return m_chosen; }
    QColor selectedColour() const;

    // Closes with 确定 only for a colour that reads on the background and a
    // face that is installed.
    void accept() override;

private:
    void selectColour(const QColor &colour);
    void onColourPicked(int index);
    void showSample();
    bool colourReads();
    void settleFace();

    QFontComboBox *m_face = nullptr;
    QSpinBox *m_size = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QCheckBox *m_strikeOut = nullptr;
    QComboBox *m_colour = nullptr;
    QLabel *m_sample = nullptr;
    QLabel *m_refusal = nullptr; // why the colour cannot be taken
    // What was handed in, changed only in the settings the user touches.
    QFont m_chosen;
    int m_lastColourIndex = 0;
};

} // namespace tesselvo
