#pragma once

#include <QString>

// How many columns of a terminal a text takes: East Asian wide and fullwidth characters two,
// combining marks and format characters none, every other character one. Tables padded by it
// line up in every language.
namespace displaywidth {

int columns(uint codePoint);
int columns(const QString &text);
// The text followed by blanks up to the width in columns (nothing added to a wider text).
QString padded(const QString &text, int width);
// The longest start of the text that fits the width in columns.
QString cut(const QString &text, int width);
// The text as one line of a terminal of that many columns: cut, ending in "…", where it would
// wrap. The last column stays empty, as some terminals wrap a line that fills it. A width of 0
// or less (not known) leaves the text as it is.
QString terminalLine(const QString &text, int terminalColumns);

} // namespace displaywidth
