#include "translatedwords.h"

#include "gbktext.h"
#include "translate.h"

#include <array>

namespace tesselvo {

namespace {

// The table's keywords as editor text, converted once.
const std::array<QString, kTranslationPassCount> &keywordTexts()
{
    static const std::array<QString, kTranslationPassCount> texts = [] {
        std::array<QString, kTranslationPassCount> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::string_view k = translationTable()[i].keyword;
            out[i] = decodeGbk(QByteArrayView(k.data(), static_cast<qsizetype>(k.size()))).text;
        }
        return out;
    }();
    return texts;
}

// How many bytes a character takes in the GBK text: one for ASCII and for
// the stand-ins of single bytes (0x80 decodes as €), two for the rest.
int bytesOf(char32_t c)
{
    if (c < 0x80 || c == 0x20AC || (c >= kRawByteBase && c <= kRawByteBase + 0xFF))
        return 1;
    return 2;
}

// A character of the line, or a replacement standing where a keyword was.
struct Unit
{
    qsizetype start;
    qsizetype length;
    int bytes;
    const TranslationPass *pass; // set for a replacement
};

} // namespace

std::vector<TranslatedWord> translatedWords(QStringView line)
{
    std::vector<TranslatedWord> found;
    std::vector<Unit> units;
    const auto &table = translationTable();
    for (std::size_t p = 0; p < table.size(); ++p) {
        const QString &keyword = keywordTexts()[p];
        // A keyword that is not in the line is not in what earlier passes
        // left of it either.
        if (!line.contains(keyword))
            continue;
        if (units.empty()) {
            for (qsizetype i = 0; i < line.size();) {
                const qsizetype length = line[i].isHighSurrogate() && i + 1 < line.size()
                        && line[i + 1].isLowSurrogate()
                    ? 2
                    : 1;
                const char32_t c = length == 2 ? QChar::surrogateToUcs4(line[i], line[i + 1])
                                               : line[i].unicode();
                units.push_back({i, length, bytesOf(c), nullptr});
                i += length;
            }
        }
        const TranslationPass &pass = table[p];
        const std::size_t chars = static_cast<std::size_t>(keyword.size()); // all one unit each
        const int skip
            = static_cast<int>(pass.resumeOffset) - static_cast<int>(pass.replacement.size());
        for (std::size_t u = 0; u + chars <= units.size();) {
            bool match = true;
            for (std::size_t k = 0; k < chars && match; ++k) {
                const Unit &unit = units[u + k];
                match = !unit.pass && unit.length == 1 && line[unit.start] == keyword[k];
            }
            if (!match) {
                ++u;
                continue;
            }
            const Unit &last = units[u + chars - 1];
            units[u] = {units[u].start, last.start + last.length - units[u].start,
                        static_cast<int>(pass.replacement.size()), &pass};
            units.erase(units.begin() + static_cast<std::ptrdiff_t>(u + 1),
                        units.begin() + static_cast<std::ptrdiff_t>(u + chars));
            // The next search starts where the pass resumes: past the
            // replacement and, when the resume point lies further, past
            // whole characters up to it.
            ++u;
            for (int skipped = 0; skipped < skip && u < units.size(); ++u)
                skipped += units[u].bytes;
        }
    }
    for (const Unit &unit : units) {
        if (unit.pass)
            found.push_back({unit.start, unit.length, unit.pass});
    }
    return found;
}

QString pageWordFor(QStringView word)
{
    const EncodedText encoded = encodeGbk(word, LineEnd::Lf);
    const std::string page = translateSource(std::string_view(
        encoded.bytes.constData(), static_cast<std::size_t>(encoded.bytes.size())));
    return decodeGbk(QByteArrayView(page.data(), static_cast<qsizetype>(page.size()))).text;
}

} // namespace tesselvo
