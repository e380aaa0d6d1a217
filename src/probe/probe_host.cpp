/*
 * Collects descriptions of the host's operating system, first processor, memory and screens, and
 * hands each back as display text through a reference parameter. The methods share no state, so
 * they can be called in any order. Raw values come from the platform layer; hostinfo words the
 * system, memory and screen texts, while the processor name is used as the registry gives it,
 * apart from trimming. The memory text is the one result that is not logged here.
 */
#include "probe/displaysystemrelatedinfo.h"

#include "platform/display.h"
#include "platform/memorystatus.h"
#include "platform/registry.h"
#include "probe/hostinfo.h"

#include <glog/logging.h>

#include <QDebug>

#include <string>

namespace {

// The rule that closes a section of the log: a line feed and 96 hyphens.
const std::string sectionEnd = "\n" + std::string(96, '-');

QString registryText(const QString &key, const QString &name)
{
    const auto settings = platform::openRegistryKey(key);
    return platform::registryValue(*settings, name).toString();
}

} // namespace

void displaysystemrelatedinfo::getOSInfo(QString &os)
{
    LOG(INFO) << "CHECKING OS INFORMATION......";
    const auto key = platform::openRegistryKey(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\"));
    const QString product = platform::registryValue(*key, QStringLiteral("productName")).toString();
    const QString version
        = platform::registryValue(*key, QStringLiteral("displayVersion")).toString();
    const QString build = platform::registryValue(*key, QStringLiteral("currentBuild")).toString();
    os = hostinfo::osText(product, version, build);
    qDebug() << os;
    LOG(INFO) << os.toStdString();
}

void displaysystemrelatedinfo::getCPUInfo(QString &cpu)
{
    cpu = registryText(
        QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"),
        QStringLiteral("ProcessorNameString"))
              .trimmed();
    LOG(INFO) << "CHECKING CPU INFORMATION......\n" << cpu.toStdString() << sectionEnd;
    qDebug() << cpu;
}

void displaysystemrelatedinfo::getMemoryInfo(QString &memory)
{
    quint64 total = 0;
    quint64 available = 0;
    // On failure the caller's string keeps whatever it held before the call, so it has to come in
    // with a sensible value.
    if (!platform::memoryStatus(total, available))
        return;
    memory = hostinfo::memoryText(total, available);
}

void displaysystemrelatedinfo::getScreenInfo(QString &screens)
{
    screens.clear();
    // Several screens end up in one string, built by hostinfo from the list of sizes.
    screens = hostinfo::screenText(platform::screenSizes());
    LOG(INFO) << "CHECKING SCREEN SIZE INFORMATION......\n" << screens.toStdString() << sectionEnd;
}
