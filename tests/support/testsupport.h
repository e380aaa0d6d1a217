#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Writes text to a file, creating its folder; returns false when it could not.
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

} // namespace testsupport
