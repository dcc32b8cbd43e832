#include "fontcolourdialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace tesselvo {

namespace {

struct NamedColour
{
    const char16_t *name;
    QRgb rgb;
};

// The sixteen colours a font dialog has always offered.
constexpr NamedColour kColours[] = {
    {u"黑色", 0x000000},   {u"褐红色", 0x800000}, {u"绿色", 0x008000},   {u"橄榄色", 0x808000},
    {u"深蓝色", 0x000080}, {u"紫色", 0x800080},   {u"深青色", 0x008080}, {u"灰色", 0x808080},
    {u"银色", 0xC0C0C0},   {u"红色", 0xFF0000},   {u"酸橙色", 0x00FF00}, {u"黄色", 0xFFFF00},
    {u"蓝色", 0x0000FF},   {u"紫红色", 0xFF00FF}, {u"青色", 0x00FFFF},   {u"白色", 0xFFFFFF},
};

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

FontColourDialog::FontColourDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("字体"));

    m_font = new QFontDialog(this);
    m_font->setObjectName(QStringLiteral("fontChoice"));
    m_font->setWindowFlags(Qt::Widget);
    m_font->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);

    m_colour = new QComboBox(this);
    m_colour->setObjectName(QStringLiteral("colourChoice"));
    for (const NamedColour &c : kColours)
        m_colour->addItem(swatch(QColor(c.rgb)), QString::fromUtf16(c.name), QColor(c.rgb));
    m_colour->addItem(QStringLiteral("其他颜色…"));
    connect(m_colour, &QComboBox::activated, this, &FontColourDialog::onColourPicked);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *colourRow = new QFormLayout;
    colourRow->addRow(QStringLiteral("颜色:"), m_colour);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_font);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
}

void FontColourDialog::setCurrent(const QFont &font, const QColor &colour)
{
    m_font->setCurrentFont(font);
    selectColour(colour);
}

QFont FontColourDialog::selectedFont() const
{
    return m_font->currentFont();
}

QColor FontColourDialog::selectedColour() const
{
    return m_colour->currentData().value<QColor>();
}

// Selects the colour in the list, adding it first when it is none of the
// sixteen.
void FontColourDialog::selectColour(const QColor &colour)
{
    int index = m_colour->findData(colour);
    if (index < 0) {
        index = m_colour->count() - 1; // before "其他颜色…"
        m_colour->insertItem(index, swatch(colour), colour.name().toUpper(), colour);
    }
    m_colour->setCurrentIndex(index);
    m_lastColourIndex = index;
}

void FontColourDialog::onColourPicked(int index)
{
    if (index != m_colour->count() - 1) {
        m_lastColourIndex = index;
        return;
    }
    const QColor previous = m_colour->itemData(m_lastColourIndex).value<QColor>();
    const QColor chosen = QColorDialog::getColor(previous, this);
    selectColour(chosen.isValid() ? chosen : previous);
}

} // namespace tesselvo
