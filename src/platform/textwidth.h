#pragma once

// How wide a terminal shows a character: Unicode's East Asian Width as the system's Unicode
// library knows it, so that the program's tables agree with the terminal's own idea of the text.
namespace platform {

// True for the characters of East Asian Width "W" (wide) and "F" (fullwidth): two columns.
bool isWideCharacter(unsigned int codePoint);

} // namespace platform
