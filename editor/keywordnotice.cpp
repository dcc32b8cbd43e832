/*
 * Shows a bar over the editor when the document's visible text holds command words the compile
 * would turn English. Each change to the document restarts a single-shot pause timer unless the
 * bar has already shown for this text. When the timer fires, checkNow counts findings with
 * countKeywords and, if there are any, showCount fills the label and shows the bar. showCount and
 * dismiss both go through placeInArea, which splits the shared area between bar and editor, before
 * emitting shownChanged. m_shownForText keeps the bar to once per text until forgetShown clears
 * it.
 */
#include "editor/keywordnotice.h"

#include "compiler/sourcechecks.h"
#include "document/pagesettings.h"
#include "files/gbktext.h"
#include "shell/appsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tesselvo {

namespace {

// Looked at after a pause in typing, as the marks are.
constexpr int kPauseMs = 1200;

} // namespace

KeywordNotice::KeywordNotice(QTextDocument *document, PageSettings &settings, QWidget *parent)
    : QFrame(parent), m_document(document), m_settings(settings), m_pause(new QTimer(this)),
      m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("keywordNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xCE));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    m_label->setWordWrap(true);
    auto *commandsOnly = new QPushButton(QStringLiteral("只翻译命令里的词"), this);
    auto *never = new QPushButton(QStringLiteral("不再提示"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton *button : {commandsOnly, never, close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(commandsOnly);
    buttons->addWidget(never);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(2);
    layout->addWidget(m_label);
    layout->addLayout(buttons);
    setAccessibleName(QStringLiteral("命令词提示"));
    hide();

    connect(commandsOnly, &QPushButton::clicked, this, [this] {
        PageOptions options = m_settings.options();
        options.commandsOnly = true;
        m_settings.setOptions(options);
        dismiss();
    });
    // Turns the notice off for every text through the application settings, which checkNow reads
    // again on each check.
    connect(never, &QPushButton::clicked, this, [this] {
        AppSettings().setKeywordNotice(false);
        dismiss();
    });
    connect(close, &QPushButton::clicked, this, &KeywordNotice::dismiss);

    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, &KeywordNotice::checkNow);
    // Each edit restarts the pause, so the check runs 1200 ms after the last change; once the bar
    // has shown for this text, edits start nothing.
    connect(m_document, &QTextDocument::contentsChanged, this, [this] {
        if (!m_shownForText)
            m_pause->start();
    });
    // The option turned on elsewhere (网页选项) says all the bar would.
    connect(&m_settings, &PageSettings::changed, this, [this] {
        if (m_settings.options().commandsOnly && isVisible())
            dismiss();
    });
}

// Clears the flag so the next check may show the bar again; a bar still up is hidden first, which
// emits shownChanged(false).
void KeywordNotice::forgetShown()
{
    m_shownForText = false;
    if (isVisible())
        dismiss();
    m_shownForText = false;
}

QString KeywordNotice::message() const
{
    return m_label->text();
}

KeywordNotice::Count KeywordNotice::countKeywords(const QString &text, const PageSettings &settings)
{
    Count count;
    LineState state;
    std::vector<qsizetype> unitOfByte;
    qsizetype looked = 0;
    // Goes line by line, splitting at '\n'; start may equal text.size(), so a text ending in '\n'
    // also checks the empty line after it, and an empty text checks one empty line. Each line but
    // the last gets the page's line end back, and state carries from one line to the next.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        // checkLine is given the line's GBK bytes, not its UTF-16 characters.
        QByteArray line = encodeGbkLine(QStringView(text).mid(start, end - start), unitOfByte);
        if (end < text.size())
            line += settings.lineEnd() == LineEnd::CrLf ? "\r\n" : "\n";
        const CheckedLine checked = checkLine(
            std::string_view(line.constData(), static_cast<std::size_t>(line.size())), state,
            settings.options());
        for (const Finding &f : checked.findings) {
            if (f.kind != FindingKind::KeywordInText)
                continue;
            // Every KeywordInText finding counts, but only the first one can set `first`; when
            // that finding carries no pass, `first` stays empty. The keyword comes back as GBK
            // bytes and is decoded for the label.
            if (count.count++ == 0 && f.pass)
                count.first = decodeGbk(QByteArrayView(f.pass->keyword.data(),
                                                        static_cast<qsizetype>(f.pass->keyword.size())))
                                  .text;
        }
        // looked counts each line's characters plus its '\n': for "ab\ncd" it is 3 after the first
        // line and 6 after the second. Once it reaches kLookedAt with text still left, the rest is
        // not checked and the count is marked not whole.
        looked += end - start + 1;
        start = end + 1;
        if (looked >= kLookedAt && start < text.size()) {
            count.whole = false;
            break;
        }
    }
    return count;
}

void KeywordNotice::checkNow()
{
    m_pause->stop();
    if (m_shownForText || m_settings.options().commandsOnly || !AppSettings().keywordNotice())
        return;
    // Only the start of a long text is looked at: enough to know.
    const bool long_ = m_document->characterCount() > kLookedAt + 1;
    Count count = countKeywords(long_ ? m_document->toPlainText().left(kLookedAt)
                                      : m_document->toPlainText(),
                                m_settings);
    // A cut text is marked not whole even when countKeywords looked at all it was given, so the
    // message says at least.
    count.whole = count.whole && !long_;
    if (count.count > 0)
        showCount(count);
}

void KeywordNotice::showCount(const Count &count)
{
    m_shownForText = true;
    // The count reads as a lower bound (至少) when whole is false.
    m_label->setText(QStringLiteral("正文里有%1 %2 处命令词（如“%3”），编译时会换成英文。")
                         .arg(count.whole ? QString() : QStringLiteral("至少"))
                         .arg(count.count)
                         .arg(count.first));
    show();
    // Runs after show() because placeInArea reads isHidden() to choose the bar's height.
    placeInArea();
    emit shownChanged(true);
}

void KeywordNotice::dismiss()
{
    hide();
    placeInArea();
    emit shownChanged(false);
}

void KeywordNotice::shareArea(QWidget *editor, QRect area)
{
    // Held in a QPointer, so an editor destroyed later leaves placeInArea doing nothing.
    m_editor = editor;
    m_area = area;
    placeInArea();
}

void KeywordNotice::placeInArea()
{
    if (!m_editor)
        return;
    const bool shown = !isHidden();
    // The label wraps, so the height depends on the width; when heightForWidth gives no positive
    // height, sizeHint's height is used instead.
    const int wanted = shown ? heightForWidth(m_area.width()) : 0;
    const int height = shown ? (wanted > 0 ? wanted : sizeHint().height()) : 0;
    // For an area of (0,0,800,600) and a 60-pixel bar, the bar takes (0,0,800,60) and the editor
    // (0,60,800,540); while hidden, the editor gets the whole area.
    setGeometry(m_area.x(), m_area.y(), m_area.width(), height);
    m_editor->setGeometry(m_area.adjusted(0, height, 0, 0));
}

} // namespace tesselvo
