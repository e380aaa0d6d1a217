#pragma once

#include <QByteArray>
#include <QString>

// Text from outside the program (a renderer's version, a card's name, a report's case, a path)
// on its way to a terminal. A terminal takes control codes as commands: an escape sequence in
// a version could move the cursor and write over the frame rate above it, a bidirectional
// override could turn a line around. Such characters are shown as escapes instead: the C0
// controls but line feed and tab, DEL and the C1 controls as "\x1b", the bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069) as "\u202e".
namespace terminaltext {

QString shown(const QString &text);
// The same for UTF-8 text, as the console's lines are made.
QByteArray shown(const QByteArray &utf8);

// JSON text (UTF-8) with those characters written as \u escapes; JSON writers escape the C0
// controls already but leave DEL, the C1 controls and the overrides as they are. Only string
// contents can hold them, so the JSON reads back as the same values.
QByteArray jsonEscaped(const QByteArray &json);

} // namespace terminaltext
