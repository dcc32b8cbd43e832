/*
 * Reads back, as one merged character format, the layout formats that cover a document position.
 */
#pragma once

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

// All the formats the highlighter gave the character at `position`.
inline QTextCharFormat formatAt(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    QTextCharFormat merged;
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        // Format ranges count from the block's start, so the position is made block-relative
        // first.
        const int offset = position - block.position();
        if (offset >= range.start && offset < range.start + range.length)
            merged.merge(range.format);
    }
    return merged;
}
