#include "platform/textwidth.h"

#include <QChar>

#include <windows.h>

namespace platform {

namespace {

// The C interface of the ICU that Windows ships as icu.dll since Windows 10 1903: the same
// property, by the same numbers, as ICU's own headers give them.
using GetIntPropertyValue = int(__cdecl *)(int codePoint, int property);
constexpr int eastAsianWidthProperty = 0x1004; // UCHAR_EAST_ASIAN_WIDTH
constexpr int fullwidth = 3; // U_EA_FULLWIDTH
constexpr int wide = 5; // U_EA_WIDE

GetIntPropertyValue systemIcu()
{
    static const GetIntPropertyValue function = [] {
        HMODULE icu = ::LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return icu ? reinterpret_cast<GetIntPropertyValue>(
                   reinterpret_cast<void *>(::GetProcAddress(icu, "u_getIntPropertyValue")))
                   : nullptr;
    }();
    return function;
}

// Without the system's ICU (an older Windows, Wine): the scripts that East Asian terminals draw
// two columns wide, as Qt's own Unicode tables know them, and the blocks of wide punctuation,
// fullwidth forms and pictographs around them.
bool wideByScript(unsigned int codePoint)
{
    struct Block
    {
        unsigned int first;
        unsigned int last;
    };
    static const Block wideBlocks[] = {
        { 0x2E80, 0x303E }, // CJK radicals, symbols and punctuation
        { 0xFE30, 0xFE4F }, // CJK compatibility forms
        { 0xFF01, 0xFF60 }, // fullwidth forms
        { 0xFFE0, 0xFFE6 },
        { 0x1F300, 0x1F64F }, // pictographs and emoticons
        { 0x1F680, 0x1F6FF },
        { 0x1F900, 0x1F9FF },
    };
    for (const Block &block : wideBlocks) {
        if (codePoint >= block.first && codePoint <= block.last)
            return true;
    }
    if (codePoint >= 0xFF61 && codePoint <= 0xFFDC)
        return false; // the halfwidth forms
    switch (QChar::script(codePoint)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isWideCharacter(unsigned int codePoint)
{
    if (const GetIntPropertyValue property = systemIcu()) {
        const int width = property(int(codePoint), eastAsianWidthProperty);
        return width == wide || width == fullwidth;
    }
    return wideByScript(codePoint);
}

} // namespace platform
