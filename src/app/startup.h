#pragma once

#include <QString>
#include <QStringList>

// The rules of the program's start that need no window: the interface scale, the program folder,
// the language that gets the Chinese translation, and whether a headless start was asked for.
namespace startup {

// The value of QT_SCALE_FACTOR for the screen's logical resolution: the mean of the two, cut to
// a whole number, over 96 ("1" at 96, "1.25" at 120, "1.5" at 144).
QString scaleFactorText(int horizontalDpi, int verticalDpi);

// The folder to make current from the program's first argument: the text before its last slash,
// backslashes counting as slashes; the whole text when it holds none.
QString programFolder(const QString &argv0);

// Only Chinese as used in Taiwan, the People's Republic, Hong Kong, Singapore and Macao, not the
// neutral Chinese identifiers.
bool usesChineseTranslation(unsigned short languageId);

// Whether the command line turns the headless mode on, read the way the flag library will read
// it, for the choices that have to be made before the library runs.
bool silenceRequested(const QStringList &arguments);

// Whether windows of Qt's platform plugin of this name reach a screen that someone looks at.
bool platformHasScreen(const QString &platformName);

// Whether the application was asked to quit while no main event loop ran yet. The main loop
// would forget that request on entry; a local loop still sees it and returns at once.
bool quitRequested();

} // namespace startup
