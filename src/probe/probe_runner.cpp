// Placeholder until the command runner lands.
#include "displaysystemrelatedinfo.h"

displaysystemrelatedinfo *displaysystemrelatedinfo::instance()
{
    static displaysystemrelatedinfo *const probe = new displaysystemrelatedinfo;
    return probe;
}
QString displaysystemrelatedinfo::executeProgram(QStringList, QString, int) { return QString(); }
void displaysystemrelatedinfo::quitLoop() { loop.quit(); }
void displaysystemrelatedinfo::handleStateChanged(QProcess::ProcessState) {}
void displaysystemrelatedinfo::handleProcessFinished(int, QProcess::ExitStatus) {}
