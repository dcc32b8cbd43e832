/*
 * Keeps the last written page for each source in AppSettings, keyed by storedPath(source).
 * remember() puts that source first and trims the list to kCount, so of() finds the newest entry.
 */
#include "document/lastpages.h"

#include "files/pathbytes.h"
#include "shell/appsettings.h"

namespace tesselvo {

std::optional<LastPages::Page> LastPages::of(const QString &source)
{
    if (source.isEmpty())
        return std::nullopt;
    const QString key = storedPath(source);
    for (const AppSettings::LastPage &entry : AppSettings().lastPages())
        if (entry.source == key && !entry.page.isEmpty())
            return Page {pathFromStored(entry.page), pathFromStored(entry.reached)};
    return std::nullopt;
}

void LastPages::remember(const QString &source, const Page &page)
{
    if (source.isEmpty())
        return;
    AppSettings settings;
    QList<AppSettings::LastPage> pages = settings.lastPages();
    const QString key = storedPath(source);
    // Dropping the old entry first keeps one entry per source, so remembering a source again moves
    // it to the front before the trim.
    pages.removeIf([&](const AppSettings::LastPage &entry) { return entry.source == key; });
    pages.prepend({key, storedPath(page.path), storedPath(page.reached)});
    while (pages.size() > kCount)
        pages.removeLast();
    settings.setLastPages(pages);
}

} // namespace tesselvo
