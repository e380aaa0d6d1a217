/*
 * Helpers for tests that write and read whole files, add the program folder to Qt's plugin search
 * path, and save pictures of windows in the program's fonts.
 */
#include "testsupport.h"

#include "platform/display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A partial write counts as a failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like one without content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void findProgramModules()
{
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_PROGRAM_DIR));
}

void useProgramFonts()
{
    platform::installFontSubstitutes();
}

void screenshot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("VEXA_SCREENSHOT_DIR");
    // Without the variable the call does nothing, so tests can call it unconditionally.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    useProgramFonts();
    window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace testsupport
