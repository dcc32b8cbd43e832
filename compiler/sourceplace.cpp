/*
 * Counts lines and character columns over GBK bytes fed in order, moving to a new line at each
 * "\n"; the byte after a lead byte adds no column.
 */
#include "compiler/sourceplace.h"

#include "gbk/gbkbytes.h"

namespace tesselvo {

void PlaceCounter::advance(std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (m_lead && gbk::isTrailByte(b)) {
            m_lead = false; // the second byte of the character just counted
            continue;
        }
        m_lead = false;
        if (b == '\n') {
            ++m_line;
            m_column = 1;
            continue;
        }
        ++m_column;
        // m_lead outlives this call, so a character split between two pieces is counted once.
        m_lead = gbk::isLeadByte(b);
    }
}

} // namespace tesselvo
