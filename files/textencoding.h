#pragma once

#include "files/gbktext.h"

#include <QByteArrayView>

// Files saved by other editors: most of them write UTF-8 today, some
// UTF-16 with a byte order mark. Such a file is told from a GBK one by its
// bytes, and read into the same editor text a GBK file gives.
namespace tesselvo {

enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

// How many bytes from a file's start encodingOf looks at, so that opening
// a long file does not wait on it.
inline constexpr qsizetype kJudgedBytes = 64 * 1024;

// The encoding a file's bytes are written in. A byte order mark decides:
// EF BB BF is UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian.
// Without one, the text before the first zero byte, up to kJudgedBytes, is
// UTF-8 only when it is valid UTF-8 (a character cut by its end aside) and
// reads better as UTF-8 than as GBK; everything else is GBK, which reads
// any bytes back unchanged. "Reads
// better" weighs the characters of each reading, by how seldom they stand
// in a Chinese page:
//   as GBK: a GB2312 hanzi of the first level or a punctuation mark 0;
//           any other GB2312 character (symbols, second-level hanzi) 1;
//           anything else (GBK's additions, user-defined codes, a byte that
//           starts no character) 3;
//   as UTF-8: a CJK ideograph U+4E00-U+9FFF or a punctuation mark
//           (U+2000-U+206F, U+3000-U+303F, fullwidth forms) 0; Latin-1, a
//           character GB2312 has, symbols, kana, hangul, emoji 1; anything
//           else 3;
// and the reading that weighs less wins, a tie going to GBK. GBK text of
// real Chinese is seldom valid UTF-8, and when it is, its UTF-8 reading is
// a jumble of Cyrillic, Hebrew, IPA and combining marks ("学习" is "ѧϰ");
// UTF-8 Chinese read as GBK falls on second-level hanzi, GBK's additions
// and bytes that are no character ("中文" gives 涓 and two of them). A
// text both read equally well is left GBK: "café" in UTF-8 is also "caf茅".
TextEncoding encodingOf(QByteArrayView bytes);

// The editor text of a file written in `encoding`, as decodeGbk gives it
// for GBK: "\n" line ends, CR LF as the line-end style when the text has
// CR LF and no bare LF, a carriage return outside the line ends and a byte
// that is no text as the stand-in of that byte (kRawByteBase), and the text
// ending at its first zero character, `cutAt` the offset of that character
// in `bytes`. A byte order mark at the start is not text. In UTF-8, a
// character of the stand-ins' own range U+10FF00-U+10FFFF is taken as its
// bytes, so that a stand-in is always a byte of the file. In UTF-16, an odd
// last byte, a lone surrogate and a stand-in's code become U+FFFD.
DecodedText decodeText(QByteArrayView bytes, TextEncoding encoding);

// Whether a file's first bytes (up to kJudgedBytes of them) are plainly not
// text, as a picture or a program is: text holds no control bytes but tab,
// the line ends, form feed and escape, while such files are full of zero
// and other control bytes. At least kBinaryBytes of those others, and at
// least one byte in kBinaryShare, make bytes no text; a text with a stray
// zero byte or two stays text, cut at the first. UTF-16, whose zero bytes
// are halves of its characters, is not to be judged so.
inline constexpr qsizetype kBinaryBytes = 8;
inline constexpr qsizetype kBinaryShare = 32;
bool looksBinary(QByteArrayView bytes);

} // namespace tesselvo
