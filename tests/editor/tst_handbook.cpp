#include "compiler/sourcechecks.h"
#include "compiler/vocabulary.h"
#include "editor/handbook.h"
#include "editor/handbookplace.h"
#include "files/gbktext.h"

#include <QTest>

using namespace tesselvo;

namespace {

QString wordAt(std::size_t index)
{
    const std::string_view text = treeWords()[index].text;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString bareAt(std::size_t index)
{
    const std::string_view text = bareWord(treeWords()[index].text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The tree word a path of words names: a command, then its method, then
// the method's value ("表格/框线粗细"); 空格 alone.
std::optional<std::size_t> indexOfPath(const QString &path)
{
    const QStringList parts = path.split(u'/');
    if (parts.size() == 1 && parts[0] == u"空格")
        return handbookIndexOf(parts[0]);
    const QByteArray command = parts[0].toUtf8();
    const CommandEntry *entry = commandEntry(std::string_view(command.constData(), command.size()));
    if (!entry)
        return std::nullopt;
    if (parts.size() == 1)
        return entry->index;
    const QByteArray name = parts[1].toUtf8();
    const CommandEntry::Method *method = entry->method(std::string_view(name.constData(), name.size()));
    if (!method || parts.size() == 2)
        return method ? std::optional<std::size_t>(method->index) : std::nullopt;
    for (std::size_t v = 0; v < method->values.size(); ++v) {
        if (QString::fromUtf8(method->values[v].data(), static_cast<qsizetype>(method->values[v].size()))
            == parts[2])
            return method->index + 1 + v;
    }
    return std::nullopt;
}

// Examples that cannot be written without a word today's browsers ignore:
// the video of 影像 (and how often it plays) and 背景音乐 with its methods.
bool onlyWithIgnoredWord(std::size_t index)
{
    const CommandEntry *image = commandEntry("影像");
    const CommandEntry *music = commandEntry("背景音乐");
    if (index == image->method("视频位置")->index || index == image->method("循环次数")->index)
        return true;
    if (index == music->index)
        return true;
    for (const CommandEntry::Method &method : music->methods) {
        if (index == method.index)
            return true;
    }
    return false;
}

} // namespace

class HandbookTest : public QObject
{
    Q_OBJECT

private slots:
    // Every word is explained in one line; what is written in brackets has
    // an example, what is not has none.
    void everyWordIsExplained()
    {
        for (std::size_t i = 0; i < kTreeWordCount; ++i) {
            const HandbookEntry &entry = handbookEntry(i);
            const QByteArray word = wordAt(i).toUtf8();
            QVERIFY2(!entry.meaning.trimmed().isEmpty(), word.constData());
            QVERIFY2(!entry.meaning.contains(u'\n'), word.constData());
            const WordRole role = roleOf(i);
            const bool written = role == WordRole::Command || role == WordRole::Method;
            QVERIFY2(entry.example.isEmpty() != written, word.constData());
        }
    }

    // An example shows its own word where it is written: a command opens
    // (and closes, where the tree says it does), a method stands in one
    // of its command's brackets.
    void examplesShowTheirWord()
    {
        for (const CommandEntry &command : commandEntries()) {
            const QString word = bareAt(command.index);
            const QStringView example = handbookEntry(command.index).example;
            QVERIFY2(example.contains(u'<' + word), qPrintable(word));
            if (command.closes)
                QVERIFY2(example.contains(QStringLiteral("</%1>").arg(word)), qPrintable(word));
            for (const CommandEntry::Method &method : command.methods) {
                const QString name = bareAt(method.index);
                const QStringView methodExample = handbookEntry(method.index).example;
                QVERIFY2(methodExample.contains(u'<' + word), qPrintable(name));
                const bool written = methodExample.contains(u' ' + name + u'=')
                    || (valueKind(method.word) == ValueKind::None
                        && methodExample.contains(u' ' + name + u'>'));
                QVERIFY2(written, qPrintable(name));
            }
        }
        // The link's address stands where a method's value would.
        QVERIFY(handbookEntry(*indexOfPath(QStringLiteral("链接"))).example.contains(u"<链接="));
    }

    // Run through the editor's own checks, an example is a line the person
    // can copy as it stands: no suffix, no heading, no command word in the
    // visible text. Only the examples of words today's browsers ignore are
    // told so.
    void examplesPassTheChecks()
    {
        for (std::size_t i = 0; i < kTreeWordCount; ++i) {
            const QStringView example = handbookEntry(i).example;
            if (example.isEmpty())
                continue;
            const QByteArray source = encodeGbk(example, LineEnd::Lf).bytes;
            LineState state;
            const CheckedLine checked = checkLine(
                std::string_view(source.constData(), static_cast<std::size_t>(source.size())),
                state, PageOptions {});
            for (const Finding &finding : checked.findings) {
                const bool told = finding.kind == FindingKind::IgnoredByBrowsers
                    && onlyWithIgnoredWord(i);
                QVERIFY2(told, qPrintable(wordAt(i) + QStringLiteral(": ")
                                          + QString::fromUtf8(finding.message.data(),
                                                              static_cast<qsizetype>(
                                                                  finding.message.size()))));
            }
            QVERIFY2(!state.insideCommand, qPrintable(wordAt(i)));
        }
    }

    void wordOpensAtItsCommandFirst_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("path");
        QTest::newRow("command") << QStringLiteral("表格") << QStringLiteral("表格");
        QTest::newRow("command before value") << QStringLiteral("居中") << QStringLiteral("居中");
        QTest::newRow("first method") << QStringLiteral("大小") << QStringLiteral("字体/大小");
        QTest::newRow("suffix left off") << QStringLiteral("标准") << QStringLiteral("标尺/标准");
        QTest::newRow("heading") << QStringLiteral("方法") << QString();
        QTest::newRow("no word") << QStringLiteral("欢迎") << QString();
    }

    void wordOpensAtItsCommandFirst()
    {
        QFETCH(QString, word);
        QFETCH(QString, path);
        const auto expected = path.isEmpty() ? std::nullopt : indexOfPath(path);
        QVERIFY(path.isEmpty() || expected);
        QCOMPARE(handbookIndexOf(word), expected);
    }

    // "|" marks the caret.
    void caretFindsItsWord_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("path");
        const std::pair<const char16_t *, const char16_t *> cases[] = {
            {u"<表格 框线|粗细=1>", u"表格/框线粗细"},
            {u"<标尺 大小|=4>", u"标尺/大小"},
            {u"<字体 |大小=4>", u"字体/大小"},
            {u"<标尺 方向=左|边>", u"标尺/方向/左边"},
            {u"<文字移动 移动方向=左边|>", u"文字移动/移动方向/左边"},
            {u"<文字移动 循环次数=无限>欢迎<背景音乐 循环次数=无|限>", u"背景音乐/循环次数/无限"},
            {u"<加列 背景颜|色=#FFFFFF>", u"加列/背景颜色"},
            {u"<加列 文本位置=居|中>", u"加列/文本位置/居中"},
            {u"甲</表|格>", u"表格"},
            {u"<表格>|甲", u"表格"},
            {u"<链|接=http://a.b>去看看</链接>", u"链接"},
            {u"甲空|格乙", u"空格"},
            {u"背景颜|色", u"身体/背景颜色"},
            {u"<身体 |", u"身体"},
            {u"</加列>|", u"加列"},
            {u"欢迎|光临", u""},
            {u"<表格 欢|迎=1>", u"表格"},
            {u"<欢|迎 大小=1>", u""},
            {u"|", u""},
        };
        for (const auto &[line, path] : cases)
            QTest::newRow(QString::fromUtf16(line).toUtf8().constData())
                << QString::fromUtf16(line) << QString::fromUtf16(path);
    }

    void caretFindsItsWord()
    {
        QFETCH(QString, line);
        QFETCH(QString, path);
        const qsizetype caret = line.indexOf(u'|');
        line.remove(caret, 1);
        const auto expected = path.isEmpty() ? std::nullopt : indexOfPath(path);
        QVERIFY(path.isEmpty() || expected);
        QCOMPARE(handbookIndexAt(line, caret), expected);
    }
};

QTEST_APPLESS_MAIN(HandbookTest)
#include "tst_handbook.moc"
