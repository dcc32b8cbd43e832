#include "document/lastpages.h"

#include "files/pathbytes.h"
#include "shell/appsettings.h"

namespace tesselvo {

namespace {

// As the recent files are kept: a path Qt reads back unchanged as it is,
// else as a file address of its bytes (the settings file is UTF-8 text).
QString stored(const QString &path)
{
    if (qtNamesPath(path))
        return path;
    return QStringLiteral("file://") + QString::fromLatin1(pathBytes(path).toPercentEncoding("/"));
}

QString restored(const QString &entry)
{
    if (!entry.startsWith(u"file://"))
        return entry;
    return pathFromBytes(QByteArray::fromPercentEncoding(entry.mid(7).toLatin1()));
}

} // namespace

std::optional<LastPages::Page> LastPages::of(const QString &source)
{
    if (source.isEmpty())
        return std::nullopt;
    const QString key = stored(source);
    for (const AppSettings::LastPage &entry : AppSettings().lastPages())
        if (entry.source == key && !entry.page.isEmpty())
            return Page {restored(entry.page), restored(entry.reached)};
    return std::nullopt;
}

void LastPages::remember(const QString &source, const Page &page)
{
    if (source.isEmpty())
        return;
    AppSettings settings;
    QList<AppSettings::LastPage> pages = settings.lastPages();
    const QString key = stored(source);
    pages.removeIf([&](const AppSettings::LastPage &entry) { return entry.source == key; });
    pages.prepend({key, stored(page.path), stored(page.reached)});
    while (pages.size() > kCount)
        pages.removeLast();
    settings.setLastPages(pages);
}

} // namespace tesselvo
