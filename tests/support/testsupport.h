#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Writes text to a file, creating its folder; returns false when it could not.
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

// Lets a test that submits from its own process find the program's network module, which lies
// in the program folder beside the program.
void findProgramModules();

} // namespace testsupport
