// Reading a GBK file, by libFuzzer: whatever the bytes, decoding is
// lossless (encoding the text in the line ends it was read with gives the
// bytes back, up to the first zero byte), the text is the same read a
// piece at a time, wherever the pieces end, and DecodingReader gives the
// same text, line ends and zero byte from a file. Any difference aborts.

#include "files/decodingreader.h"
#include "files/gbktext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void differ(const char *what)
{
    std::fprintf(stderr, "GBK reading differs: %s\n", what);
    std::abort();
}

// A file of this process's own in the temporary folder, rewritten for
// each input.
const QString &scratchFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/tesselvo-fuzz-gbkread-")
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".rrr");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the pieces.
    const qsizetype piece = 1 + data[0] % 31;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1,
                           static_cast<qsizetype>(size - 1));

    const tesselvo::DecodedText whole = tesselvo::decodeGbk(bytes);
    const qsizetype end = whole.cutAt.value_or(bytes.size());
    if (whole.cutAt
        && (end > bytes.size() || bytes[end] != '\0'
            || std::memchr(bytes.constData(), '\0', static_cast<std::size_t>(end))))
        differ("the zero byte");
    const tesselvo::EncodedText again = tesselvo::encodeGbk(whole.text, whole.lineEnd);
    if (again.error || again.bytes != bytes.first(end))
        differ("decoding and encoding again");
    if (tesselvo::decodeGbk(bytes.first(end), whole.lineEnd).text != whole.text)
        differ("decoding in the known line ends");

    tesselvo::TextSurvey survey;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        survey.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    if (survey.cutAt() != whole.cutAt || survey.lineEnd() != whole.lineEnd)
        differ("the survey");
    tesselvo::GbkDecoder decoder(whole.lineEnd);
    QString text;
    for (qsizetype at = 0; at < end; at += piece)
        text += decoder.decode(QByteArrayView(bytes).sliced(at, std::min(piece, end - at)), false);
    text += decoder.decode({}, true);
    if (text != whole.text)
        differ("decoding in pieces");

    QFile file(scratchFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        differ("writing the scratch file");
    file.close();
    tesselvo::DecodingReader reader(scratchFile(), piece);
    if (reader.lineEnd() != whole.lineEnd)
        differ("the reader's line ends");
    QString read;
    while (const auto next = reader.next())
        read += *next;
    if (read != whole.text || reader.cutAt() != whole.cutAt || reader.error())
        differ("the reader's text");
    return 0;
}
