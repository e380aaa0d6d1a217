#include "app/startup.h"

#include <QEventLoop>
#include <QTimer>

namespace startup {

QString scaleFactorText(int horizontalDpi, int verticalDpi)
{
    const float sum = float(horizontalDpi) + float(verticalDpi);
    const int dpi = int(sum * 0.5f);
    return QString::number(dpi / 96.0, 'g', 6);
}

QString programFolder(const QString &argv0)
{
    QString path = argv0;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.left(slash);
}

bool usesChineseTranslation(unsigned short languageId)
{
    switch (languageId) {
    case 0x0404:
    case 0x0804:
    case 0x0C04:
    case 0x1004:
    case 0x1404:
        return true;
    default:
        return false;
    }
}

bool silenceRequested(const QStringList &arguments)
{
    bool silence = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        QString flag = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const int equals = flag.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? flag : flag.left(equals);
        if (name == QLatin1String("silence")) {
            if (equals < 0) {
                silence = true;
                continue;
            }
            const QString value = flag.mid(equals + 1).toLower();
            if (QStringList { "true", "t", "yes", "y", "1" }.contains(value))
                silence = true;
            else if (QStringList { "false", "f", "no", "n", "0" }.contains(value))
                silence = false;
        } else if (name == QLatin1String("nosilence") && equals < 0) {
            silence = false;
        } else if (name == QLatin1String("outputPath") && equals < 0) {
            ++i; // the next argument is the path, whatever it looks like
        }
    }
    return silence;
}

bool platformHasScreen(const QString &platformName)
{
    return platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
}

bool quitRequested()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    return probe.exec() == -1;
}

} // namespace startup
