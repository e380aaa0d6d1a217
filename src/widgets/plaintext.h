#pragma once

class QWidget;

// The windows show text from outside the program (a card's name, a driver's version, paths,
// messages that quote them) in labels. A label guesses rich text from a leading tag, and rich
// text loads the pictures it names, from any file, on the GUI thread: every label of a window
// shows its text as it is written instead.
namespace plaintext {

void makeLabelsPlain(QWidget *window);

} // namespace plaintext
