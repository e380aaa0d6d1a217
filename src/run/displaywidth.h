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

} // namespace displaywidth
