// Placeholder until the host description lands.
#include "displaysystemrelatedinfo.h"

void displaysystemrelatedinfo::getOSInfo(QString &os) { os.clear(); }
void displaysystemrelatedinfo::getCPUInfo(QString &cpu) { cpu.clear(); }
void displaysystemrelatedinfo::getMemoryInfo(QString &) {}
void displaysystemrelatedinfo::getScreenInfo(QString &screens) { screens.clear(); }
