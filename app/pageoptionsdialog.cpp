/*
 * Builds the 网页选项 dialog: three check boxes, each with a greyed note beneath it, then 确定 and 取消.
 * setOptions copies a PageOptions into the boxes and options() reads them back into a new one, so
 * a caller sets the options, runs the dialog, and reads them back only when it is accepted.
 * Checking the UTF-8 box also checks and locks the charset box.
 */
#include "shell/blockingwindow.h"
#include "app/pageoptionsdialog.h"


#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tesselvo {

namespace {

// Returns only the box; the note label belongs to `owner` and is not kept, since its text never
// changes.
QCheckBox *option(QWidget *owner, QVBoxLayout *layout, const char *name, const QString &text,
                  const QString &explanation)
{
    auto *box = new QCheckBox(text, owner);
    box->setObjectName(QString::fromUtf8(name));
    layout->addWidget(box);
    // Read with the box, which the note below it explains.
    box->setAccessibleDescription(explanation);
    auto *note = new QLabel(explanation, owner);
    // Plain text, so the explanation's "<meta charset=…>" shows as written instead of being taken
    // for markup.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    // Indented to start under the box's text rather than under its tick mark.
    note->setIndent(22);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    note->setPalette(palette);
    layout->addWidget(note);
    return box;
}

} // namespace

PageOptionsDialog::PageOptionsDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("pageOptions"));
    setWindowTitle(QStringLiteral("网页选项"));
    setModal(true);
    keepBlockingWindowInView(this);

    auto *layout = new QVBoxLayout(this);
    m_declareCharset
        = option(this, layout, "declareCharset", QStringLiteral("在网页开头写明编码"),
                 QStringLiteral("网页以 <meta charset=\"gbk\"> 开头，浏览器不必猜测编码。"));
    m_utf8 = option(this, layout, "utf8", QStringLiteral("网页用 UTF-8 编码"),
                    QStringLiteral("网页转成 UTF-8 并写明编码，源文件仍是 GBK。"
                                   "多数网站服务器按 UTF-8 发送网页。"));
    m_commandsOnly = option(this, layout, "commandsOnly", QStringLiteral("只翻译命令里的词"),
                            QStringLiteral("只有尖括号 < > 里的词译成网页的词，正文原样保留，"
                                           "如“硬链接”“大小”不再被改掉。"));
    // A UTF-8 page always says its encoding.
    connect(m_utf8, &QCheckBox::toggled, this, [this](bool utf8) {
        if (utf8)
            m_declareCharset->setChecked(true);
        // Unticking UTF-8 frees the charset box again but leaves it ticked, so the user must
        // untick it on purpose.
        m_declareCharset->setEnabled(!utf8);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The fixed width makes the word-wrapped notes break at 360 pixels; the height follows from
    // the layout.
    setFixedWidth(360);
}

void PageOptionsDialog::setOptions(const PageOptions &options)
{
    // Set before utf8: when options.utf8 is true, ticking m_utf8 then forces the charset box on,
    // so the dialog never shows UTF-8 without a declared charset.
    m_declareCharset->setChecked(options.declareCharset);
    m_utf8->setChecked(options.utf8);
    m_commandsOnly->setChecked(options.commandsOnly);
}

PageOptions PageOptionsDialog::options() const
{
    PageOptions options;
    options.declareCharset = m_declareCharset->isChecked();
    options.utf8 = m_utf8->isChecked();
    options.commandsOnly = m_commandsOnly->isChecked();
    return options;
}

} // namespace tesselvo
