/*
 * Makes Qt's dialogs speak Chinese by setting a Chinese default locale and installing two
 * translators. The first is Qt's own qtbase translation for that locale. The second is a small
 * translator that supplies only a few file-kind words of the file icon provider.
 */
#include "shell/qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tesselvo {

namespace {

// Words Qt's translation leaves in English: the kind of a folder, a drive,
// a link or anything else in the file dialogs' list.
class MissingQtWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // It holds words even though no file was loaded into it.
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        // An empty result means no translation, so Qt falls back to other translators or to the
        // source text.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !source)
            return QString();
        static const struct
        {
            const char *english;
            const char16_t *chinese;
        } words[] = {
            {"Folder", u"文件夹"},
            {"Drive", u"驱动器"},
            {"Shortcut", u"快捷方式"},
            {"Alias", u"快捷方式"},
            {"Unknown", u"未知"},
        };
        for (const auto &word : words)
            if (qstrcmp(source, word.english) == 0)
                return QString::fromUtf16(word.chinese);
        return QString();
    }
};

} // namespace

void installQtChinese(QCoreApplication &app)
{
    QLocale locale = QLocale::system();
    // A Chinese system variant, such as Traditional, is kept; any other language gets Simplified
    // Chinese for China.
    if (locale.language() != QLocale::Chinese)
        locale = QLocale(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(locale);
    auto *qt = new QTranslator(&app);
    // If no qtbase file exists in Qt's translations folder, nothing is installed.
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    // Qt searches the most recently installed translator first, so this one is asked before
    // qtbase.
    QCoreApplication::installTranslator(new MissingQtWords(&app));
}

} // namespace tesselvo
