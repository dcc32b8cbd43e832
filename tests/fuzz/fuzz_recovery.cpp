// Reading a recovery copy, by libFuzzer: whatever the bytes (a damaged or
// hostile copy), the text read a piece at a time is the text read whole,
// with the same unreadable places; each place names a U+FFFD of the text;
// and what the editor writes of that text reads back as the same text
// (when it holds no byte that is not GBK text).
// Any difference aborts.

#include "files/gbktext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void differ(const char *what)
{
    std::fprintf(stderr, "recovery copy reading differs: %s\n", what);
    std::abort();
}

bool samePlaces(const tesselvo::UnreadableEscapes &a, const tesselvo::UnreadableEscapes &b)
{
    if (a.count != b.count || a.first.size() != b.first.size())
        return false;
    for (std::size_t i = 0; i < a.first.size(); ++i)
        if (a.first[i].line != b.first[i].line || a.first[i].column != b.first[i].column)
            return false;
    return true;
}

// The character at a place (line and column from 1, in characters).
bool isReplacementAt(const QString &text, const tesselvo::TextPlace &place)
{
    const QStringList lines = text.split(u'\n');
    if (place.line < 1 || place.line > lines.size())
        return false;
    const QString &line = lines[place.line - 1];
    qsizetype column = 1;
    for (qsizetype i = 0; i < line.size(); ++i, ++column) {
        if (column == place.column)
            return line[i] == QChar(0xFFFD);
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate())
            ++i;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the line ends and the pieces.
    const auto lineEnd = data[0] & 0x80 ? tesselvo::LineEnd::CrLf : tesselvo::LineEnd::Lf;
    const qsizetype piece = 1 + data[0] % 31;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1,
                           static_cast<qsizetype>(size - 1));

    tesselvo::UnreadableEscapes unreadable;
    const QString whole = tesselvo::decodeGbkEscaped(bytes, lineEnd, &unreadable);

    tesselvo::GbkEscapedDecoder decoder(lineEnd);
    QString pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const bool last = at + piece >= bytes.size();
        pieces += decoder.decode(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)), last);
    }
    if (bytes.isEmpty())
        pieces += decoder.decode(QByteArrayView(), true);
    if (pieces != whole)
        differ("the text read in pieces");
    if (!samePlaces(decoder.unreadable(), unreadable))
        differ("the unreadable places read in pieces");

    if (unreadable.first.size() > tesselvo::UnreadableEscapes::kKept
        || qsizetype(unreadable.first.size()) > unreadable.count)
        differ("the number of places kept");
    for (const tesselvo::TextPlace &place : unreadable.first)
        if (!isReplacementAt(whole, place))
            differ("a place that holds no U+FFFD");

    // A byte that is no GBK text stands in the text as a character of its
    // own (U+10FF80 ...), written back as that byte: next to what follows
    // it, it may read as another character, as it did in the file.
    for (const char32_t c : whole.toUcs4())
        if (c >= 0x10FF00)
            return 0;
    const QByteArray written = tesselvo::encodeGbkEscaped(whole, lineEnd);
    tesselvo::UnreadableEscapes again;
    if (tesselvo::decodeGbkEscaped(written, lineEnd, &again) != whole)
        differ("the text written again and read back");
    if (again.count != 0)
        differ("a written form read as unreadable");
    return 0;
}
