/*
 * Looks up a code point's East Asian Width in ICU; Ambiguous ones count as narrow.
 */
#include "platform/textwidth.h"

#include <unicode/uchar.h>

namespace platform {

bool isWideCharacter(unsigned int codePoint)
{
    const int width = u_getIntPropertyValue(UChar32(codePoint), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

} // namespace platform
