#include "editor/fontcolourdialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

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

QCheckBox *styleBox(QWidget *dialog, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, dialog);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

// The size in points, also for a font given in pixels.
int pointSizeOf(const QFont &font)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    return static_cast<int>(std::lround(QFontInfo(font).pointSizeF()));
}

} // namespace

FontColourDialog::FontColourDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("字体"));

    m_face = new QFontComboBox(this);
    m_face->setObjectName(QStringLiteral("faceChoice"));
    // A typed name is taken only when it is an installed face's.
    m_face->setInsertPolicy(QComboBox::NoInsert);
    connect(m_face->lineEdit(), &QLineEdit::editingFinished, this, &FontColourDialog::settleFace);
    m_size = new QSpinBox(this);
    m_size->setObjectName(QStringLiteral("sizeChoice"));
    m_size->setRange(4, 96);
    m_size->setSuffix(QStringLiteral(" 磅"));
    m_bold = styleBox(this, "boldChoice", QStringLiteral("粗体"));
    m_italic = styleBox(this, "italicChoice", QStringLiteral("倾斜"));
    m_underline = styleBox(this, "underlineChoice", QStringLiteral("下划线"));
    m_strikeOut = styleBox(this, "strikeOutChoice", QStringLiteral("删除线"));

    m_colour = new QComboBox(this);
    m_colour->setObjectName(QStringLiteral("colourChoice"));
    for (const NamedColour &c : kColours)
        m_colour->addItem(swatch(QColor(c.rgb)), QString::fromUtf16(c.name), QColor(c.rgb));
    m_colour->addItem(QStringLiteral("其他颜色…"));

    // Seen on the editor's own background, in a box of its own size so that
    // a large font does not grow the dialog.
    m_sample = new QLabel(QStringLiteral("<开始>中文网页 AaBbYyZz 123"), this);
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setTextFormat(Qt::PlainText);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_sample->setBackgroundRole(QPalette::Base);
    m_sample->setForegroundRole(QPalette::Text);
    m_sample->setAutoFillBackground(true);
    m_sample->setFixedSize(320, 64);

    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("colourRefusal"));
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setWordWrap(true);
    m_refusal->setFixedWidth(320);
    QPalette warning = m_refusal->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    m_refusal->setPalette(warning);
    m_refusal->hide();

    // The face is typed into the box's own line, which holds the focus and
    // has no caption of its own; the sample's text says nothing of the
    // choice, its look does.
    m_face->lineEdit()->setAccessibleName(QStringLiteral("字体"));
    m_sample->setAccessibleName(QStringLiteral("示例"));
    m_sample->setAccessibleDescription(QStringLiteral("以所选的字体、大小、样式和颜色显示的文字"));

    connect(m_face, &QFontComboBox::currentFontChanged, this, [this](const QFont &face) {
        m_chosen.setFamily(face.family());
        showSample();
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int points) {
        m_chosen.setPointSize(points);
        showSample();
    });
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) {
        m_chosen.setWeight(on ? QFont::Bold : QFont::Normal);
        showSample();
    });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool on) {
        m_chosen.setItalic(on);
        showSample();
    });
    connect(m_underline, &QCheckBox::toggled, this, [this](bool on) {
        m_chosen.setUnderline(on);
        showSample();
    });
    connect(m_strikeOut, &QCheckBox::toggled, this, [this](bool on) {
        m_chosen.setStrikeOut(on);
        showSample();
    });
    connect(m_colour, &QComboBox::activated, this, &FontColourDialog::onColourPicked);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *styles = new QHBoxLayout;
    for (QCheckBox *box : {m_bold, m_italic, m_underline, m_strikeOut})
        styles->addWidget(box);
    styles->addStretch();
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("字体:"), m_face);
    form->addRow(QStringLiteral("大小:"), m_size);
    form->addRow(QStringLiteral("样式:"), styles);
    form->addRow(QStringLiteral("颜色:"), m_colour);
    form->addRow(QStringLiteral("示例:"), m_sample);
    form->addRow(QString(), m_refusal);
    form->addRow(buttons);
    // As small as its contents, and not to be resized.
    form->setSizeConstraint(QLayout::SetFixedSize);

    setCurrent(font(), palette().color(QPalette::Text));
}

void FontColourDialog::setBackground(const QColor &background)
{
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::Base, background);
    m_sample->setPalette(palette);
    showSample();
}

void FontColourDialog::accept()
{
    settleFace();
    if (colourReads())
        QDialog::accept();
}

// A name typed in the face box that is no installed face's goes back to
// the face chosen before; one that is, in any letter case, is chosen.
void FontColourDialog::settleFace()
{
    const int index = m_face->findText(m_face->currentText(), Qt::MatchFixedString);
    if (index >= 0 && index != m_face->currentIndex())
        m_face->setCurrentIndex(index);
    else
        m_face->setEditText(m_face->itemText(m_face->currentIndex()));
}

// Says why a colour cannot be taken, while it is the one chosen.
bool FontColourDialog::colourReads()
{
    const QColor background = m_sample->palette().color(QPalette::Base);
    const double ratio = contrastRatio(selectedColour(), background);
    const bool reads = ratio >= kLeastContrast;
    m_refusal->setText(reads ? QString()
                             : QStringLiteral("这个颜色和编辑框的背景对比度只有 %1:1，低于 3:1，"
                                              "文字会看不清。请另选一个颜色。")
                                   .arg(ratio, 0, 'f', 1));
    m_refusal->setVisible(!reads);
    return reads;
}

void FontColourDialog::setCurrent(const QFont &font, const QColor &colour)
{
    m_chosen = font;
    {
        const QSignalBlocker blockFace(m_face), blockSize(m_size), blockBold(m_bold),
            blockItalic(m_italic), blockUnderline(m_underline), blockStrikeOut(m_strikeOut);
        m_face->setCurrentFont(font);
        m_size->setValue(pointSizeOf(font));
        m_bold->setChecked(font.weight() >= QFont::DemiBold);
        m_italic->setChecked(font.italic());
        m_underline->setChecked(font.underline());
        m_strikeOut->setChecked(font.strikeOut());
    }
    selectColour(colour);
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
    showSample();
}

// "其他颜色…" asks for any colour, in a window with this dialog's buttons.
void FontColourDialog::onColourPicked(int index)
{
    if (index != m_colour->count() - 1) {
        m_lastColourIndex = index;
        showSample();
        return;
    }
    const QColor previous = m_colour->itemData(m_lastColourIndex).value<QColor>();
    QColorDialog colours(previous, this);
    colours.setWindowFlags(windowFlags());
    const bool chosen = colours.exec() == QDialog::Accepted && colours.selectedColor().isValid();
    selectColour(chosen ? colours.selectedColor() : previous);
}

void FontColourDialog::showSample()
{
    m_sample->setFont(m_chosen);
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::Text, selectedColour());
    m_sample->setPalette(palette);
    colourReads();
}

} // namespace tesselvo
