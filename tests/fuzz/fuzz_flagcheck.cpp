// A command line from any bytes, its arguments split at NUL, read by the flag library's rules
// against a few flags of each kind. The answer is a reason or nothing, and it is the same when
// read again: reading a line only sets the flags it names to the values it gives.
#include "app/flagcheck.h"

#include <QMap>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

flagcheck::Flags flags(QMap<QString, QString> &values)
{
    flagcheck::Flags known;
    known.typeOf = [](const QString &name) {
        static const QMap<QString, QString> types { { QStringLiteral("silence"), "bool" },
            { QStringLiteral("json"), "bool" }, { QStringLiteral("runs"), "int32" },
            { QStringLiteral("outputPath"), "string" }, { QStringLiteral("flagfile"), "string" },
            { QStringLiteral("scale"), "double" } };
        return types.value(name);
    };
    known.takes = [&values](const QString &name, const QString &value) {
        bool ok = true;
        if (name == QLatin1String("silence") || name == QLatin1String("json"))
            ok = QStringList { "true", "false", "1", "0" }.contains(value);
        else if (name == QLatin1String("runs"))
            value.toInt(&ok);
        else if (name == QLatin1String("scale"))
            value.toDouble(&ok);
        if (ok)
            values.insert(name, value);
        return ok;
    };
    return known;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QStringList arguments;
    for (const QByteArray &argument : bytes.split('\0'))
        arguments.append(QString::fromUtf8(argument));
    QMap<QString, QString> first;
    QMap<QString, QString> second;
    const QString problem = flagcheck::problem(arguments, flags(first));
    if (flagcheck::problem(arguments, flags(second)) != problem || first != second)
        std::abort();
    if (!problem.isEmpty() && problem.contains(QLatin1Char('\n')) && !bytes.contains('\n'))
        std::abort();
    return 0;
}
