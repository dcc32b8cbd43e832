/*
 * Keeps the program's choices between runs in one per-user QSettings store. Each getter reads one
 * key and returns a fixed default when that key is absent; each setter writes the key at once. The
 * font and colour are read back as a pair, and the last pages are kept as a QSettings array of
 * source, page and reached entries. Any call may come at any time, because each works straight on
 * the store.
 */
#include "shell/appsettings.h"

#include <QSettings>

namespace tesselvo {

namespace {

// The keys, as stored files of earlier versions hold them.
constexpr char16_t kSyntaxColouringKey[] = u"editor/syntaxColouring";
constexpr char16_t kFontKey[] = u"editor/font";
constexpr char16_t kKeywordNoticeKey[] = u"editor/keywordNotice";
constexpr char16_t kColourKey[] = u"editor/colour";
constexpr char16_t kDeclareCharsetKey[] = u"page/declareCharset";
constexpr char16_t kUtf8Key[] = u"page/utf8";
constexpr char16_t kCommandsOnlyKey[] = u"page/commandsOnly";
constexpr char16_t kRecentKey[] = u"files/recent";
constexpr char16_t kSourceFolderKey[] = u"folders/source";
constexpr char16_t kPageFolderKey[] = u"folders/page";
constexpr char16_t kFileDialogSizeKey[] = u"dialogs/fileSize";
constexpr char16_t kPreviewGeometryKey[] = u"preview/geometry";
constexpr char16_t kPreviewOpenKey[] = u"preview/open";
// Files whose page's scripts were let run, as settings files of earlier
// runs may hold them: trust no longer outlives a run, and is forgotten.
constexpr char16_t kScriptsForKey[] = u"preview/scriptsFor";
constexpr char16_t kLastPagesKey[] = u"pages/last";
constexpr char16_t kWrapLinesKey[] = u"view/wrapLines";
constexpr char16_t kResizableKey[] = u"view/resizableWindow";
constexpr char16_t kWindowGeometryKey[] = u"window/geometry";

} // namespace

// Organisation and application both named "Tesselvo" make QSettings pick the platform's usual
// per-user place; fileName reports that place.
AppSettings::AppSettings()
    : m_store(std::make_unique<QSettings>(QStringLiteral("Tesselvo"), QStringLiteral("Tesselvo")))
{
}

AppSettings::~AppSettings() = default;

QString AppSettings::fileName() const
{
    return m_store->fileName();
}

bool AppSettings::syntaxColouring() const
{
    // Syntax colouring and the keyword notice default to on when nothing is stored; every other
    // flag here defaults to off.
    return m_store->value(kSyntaxColouringKey, true).toBool();
}

void AppSettings::setSyntaxColouring(bool on)
{
    m_store->setValue(kSyntaxColouringKey, on);
}

bool AppSettings::keywordNotice() const
{
    return m_store->value(kKeywordNoticeKey, true).toBool();
}

void AppSettings::setKeywordNotice(bool on)
{
    m_store->setValue(kKeywordNoticeKey, on);
}

// The font and colour come back only together. An empty font string, a colour QColor cannot parse,
// or a font string QFont::fromString rejects all give nullopt. So a stored "#ff0000" with no font
// still gives nullopt.
std::optional<AppSettings::FontChoice> AppSettings::editorFont() const
{
    const QString font = m_store->value(kFontKey).toString();
    FontChoice choice{QFont(), QColor(m_store->value(kColourKey).toString())};
    // The conditions short-circuit, so fromString runs only when a font string exists and the
    // colour is valid.
    if (font.isEmpty() || !choice.colour.isValid() || !choice.font.fromString(font))
        return std::nullopt;
    return choice;
}

void AppSettings::setEditorFont(const FontChoice &choice)
{
    m_store->setValue(kFontKey, choice.font.toString());
    // Written as #rrggbb, so any alpha is dropped; editorFont parses this string back with QColor.
    m_store->setValue(kColourKey, choice.colour.name(QColor::HexRgb));
}

AppSettings::PageFlags AppSettings::pageFlags() const
{
    PageFlags flags;
    flags.declareCharset = m_store->value(kDeclareCharsetKey, false).toBool();
    flags.utf8 = m_store->value(kUtf8Key, false).toBool();
    flags.commandsOnly = m_store->value(kCommandsOnlyKey, false).toBool();
    return flags;
}

void AppSettings::setPageFlags(const PageFlags &flags)
{
    m_store->setValue(kDeclareCharsetKey, flags.declareCharset);
    m_store->setValue(kUtf8Key, flags.utf8);
    m_store->setValue(kCommandsOnlyKey, flags.commandsOnly);
}

QStringList AppSettings::recentFiles() const
{
    return m_store->value(kRecentKey).toStringList();
}

void AppSettings::setRecentFiles(const QStringList &entries)
{
    m_store->setValue(kRecentKey, entries);
}

QString AppSettings::lastFolder(Folder folder) const
{
    // Any Folder value other than Page falls to the source folder key.
    return m_store->value(folder == Folder::Page ? kPageFolderKey : kSourceFolderKey).toString();
}

void AppSettings::setLastFolder(Folder folder, const QString &path)
{
    m_store->setValue(folder == Folder::Page ? kPageFolderKey : kSourceFolderKey, path);
}

QSize AppSettings::fileDialogSize() const
{
    // With nothing stored, this yields a default QSize, which is invalid at (-1, -1).
    return m_store->value(kFileDialogSizeKey).toSize();
}

void AppSettings::setFileDialogSize(QSize size)
{
    m_store->setValue(kFileDialogSizeKey, size);
}

bool AppSettings::previewOpen() const
{
    return m_store->value(kPreviewOpenKey, false).toBool();
}

void AppSettings::setPreviewOpen(bool open)
{
    m_store->setValue(kPreviewOpenKey, open);
    // The old scripts-for entry is removed whenever the open state is saved, so the first save in
    // a run clears it.
    m_store->remove(kScriptsForKey);
}

QByteArray AppSettings::previewGeometry() const
{
    return m_store->value(kPreviewGeometryKey).toByteArray();
}

void AppSettings::setPreviewGeometry(const QByteArray &geometry)
{
    m_store->setValue(kPreviewGeometryKey, geometry);
}

QList<AppSettings::LastPage> AppSettings::lastPages() const
{
    QList<LastPage> pages;
    // beginReadArray returns the stored count; with no array it is 0 and the list comes back
    // empty. A field missing from an entry reads as an empty string.
    const int count = m_store->beginReadArray(kLastPagesKey);
    for (int i = 0; i < count; ++i) {
        m_store->setArrayIndex(i);
        pages.append({m_store->value(QStringLiteral("source")).toString(),
                      m_store->value(QStringLiteral("page")).toString(),
                      m_store->value(QStringLiteral("reached")).toString()});
    }
    m_store->endArray();
    return pages;
}

void AppSettings::setLastPages(const QList<LastPage> &pages)
{
    // The old array is removed first, so a shorter list leaves none of a longer earlier list's
    // entries behind. For example, writing 2 pages after 5 keeps only those 2.
    m_store->remove(kLastPagesKey);
    m_store->beginWriteArray(kLastPagesKey, int(pages.size()));
    for (int i = 0; i < pages.size(); ++i) {
        m_store->setArrayIndex(i);
        m_store->setValue(QStringLiteral("source"), pages[i].source);
        m_store->setValue(QStringLiteral("page"), pages[i].page);
        m_store->setValue(QStringLiteral("reached"), pages[i].reached);
    }
    // endArray must pair with beginWriteArray, or later keys would be written under the array's
    // group.
    m_store->endArray();
}

bool AppSettings::wrapLines() const
{
    return m_store->value(kWrapLinesKey, false).toBool();
}

void AppSettings::setWrapLines(bool on)
{
    m_store->setValue(kWrapLinesKey, on);
}

bool AppSettings::resizableWindow() const
{
    return m_store->value(kResizableKey, false).toBool();
}

void AppSettings::setResizableWindow(bool on)
{
    m_store->setValue(kResizableKey, on);
}

QByteArray AppSettings::windowGeometry() const
{
    // Empty until setWindowGeometry has stored something.
    return m_store->value(kWindowGeometryKey).toByteArray();
}

void AppSettings::setWindowGeometry(const QByteArray &geometry)
{
    m_store->setValue(kWindowGeometryKey, geometry);
}

} // namespace tesselvo
