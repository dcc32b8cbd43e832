/*
 * Holds the page options and the line end for one text, and tells changed() only when one of them
 * really differs. With Kept::BetweenRuns the options start from the stored flags and each
 * setOptions() stores them.
 */
#include "document/pagesettings.h"

#include "shell/appsettings.h"

namespace tesselvo {

PageSettings::PageSettings(Kept kept, QObject *parent) : QObject(parent), m_kept(kept)
{
    if (m_kept != Kept::BetweenRuns)
        return;
    const AppSettings::PageFlags flags = AppSettings().pageFlags();
    m_options.declareCharset = flags.declareCharset;
    m_options.utf8 = flags.utf8;
    m_options.commandsOnly = flags.commandsOnly;
}

void PageSettings::setOptions(const PageOptions &options)
{
    // Stored before the comparison, so even a call that changes nothing writes the three flags.
    if (m_kept == Kept::BetweenRuns)
        AppSettings().setPageFlags({options.declareCharset, options.utf8, options.commandsOnly});
    // Only these three fields are compared: a call differing in nothing else stores nothing new
    // and sends no changed().
    if (options.declareCharset == m_options.declareCharset && options.utf8 == m_options.utf8
        && options.commandsOnly == m_options.commandsOnly)
        return;
    m_options = options;
    emit changed();
}

void PageSettings::setLineEnd(LineEnd lineEnd)
{
    if (lineEnd == m_lineEnd)
        return;
    m_lineEnd = lineEnd;
    emit changed();
}

} // namespace tesselvo
