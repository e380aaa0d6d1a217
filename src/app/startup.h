#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QApplication;
class QTranslator;

// The rules of the program's start that need no window: the flags as the program reads them,
// its help and version texts, the interface scale, the program folder, the output folder, the
// language that gets the Chinese translation.
namespace startup {

// The arguments without the options that Qt's application object takes for itself
// ("-platform offscreen", "--style=fusion", "-reverse", ...), which the flag library would
// refuse as unknown. The flags are read before the window system starts, so they cannot wait
// for the application object to remove its own.
QStringList withoutQtOptions(const QStringList &arguments);
// The same, as the positions of the arguments that stay.
QList<int> ownArgumentPositions(const QStringList &arguments);

// One of the program's own flags, as its help shows it.
struct FlagHelp
{
    QString name;
    // The flag library's type name: "bool", "string", "int32", ...
    QString type;
    QString description;
    // How the help writes its value ("=FOLDER", "[=json]"); empty for the type's own word.
    QString value = QString();
};

// The text of --help: a usage line, the program's own flags with their meaning, and the exit
// codes. The logging library's flags are left out; they are not the user's business.
QString helpText(const QString &programName, const QList<FlagHelp> &flags);
// The text of --version.
QString versionText();

// The value of QT_SCALE_FACTOR for the screen's logical resolution: the mean of the two, cut to
// a whole number, over 96 ("1" at 96, "1.25" at 120, "1.5" at 144).
QString scaleFactorText(int horizontalDpi, int verticalDpi);

// Whether the user set a scale of Qt's own (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS,
// QT_AUTO_SCREEN_SCALE_FACTOR), which the program keeps as it is.
bool userChoseScale();

// Sets the interface scale for the whole process and its children from the screen's resolution,
// before the application object exists, unless the user chose one; platformOption is the plugin
// the command line names. The fonts given in points keep their size in the scaled interface
// instead of growing a second time with the screen's resolution.
void setInterfaceScale(const QString &platformOption = QString());

// The folder to make current from the program's first argument: the text before its last slash,
// backslashes counting as slashes; the whole text when it holds none.
QString programFolder(const QString &argv0);

// The output folder as the user meant it on the command line: a relative folder is taken from
// the folder the program was started in, since the program makes its own folder current. Empty
// (no result file) and "." (the renderer's folder) keep their meaning; backslashes count as
// slashes.
QString outputPathFrom(const QString &outputPath, const QString &startFolder);
// Why the headless result file could not be written into this folder; empty when it could.
QString outputFolderProblem(const QString &folder);

// Only Chinese as used in Taiwan, the People's Republic, Hong Kong, Singapore and Macao, not the
// neutral Chinese identifiers.
bool usesChineseTranslation(unsigned short languageId);

// The name Qt's locale takes for a locale name of the system: without its codeset and modifier.
QString qtLocaleName(const QString &localeName);

// Makes the user's language Qt's default locale and installs the Chinese interface for a
// Chinese user. False when the program's translation was due but could not be loaded.
bool installTranslations(QApplication &app, QTranslator &translator);

// Whether windows of Qt's platform plugin of this name reach a screen that someone looks at.
bool platformHasScreen(const QString &platformName);

// Whether the application was asked to quit while no main event loop ran yet. The main loop
// would forget that request on entry; a local loop still sees it and returns at once.
bool quitRequested();

} // namespace startup
