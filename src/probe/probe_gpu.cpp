// Placeholder until GPU discovery lands.
#include "displaysystemrelatedinfo.h"

void displaysystemrelatedinfo::getGPUInfo(GPUInfo &gpu, QString) { gpu = GPUInfo(); }
void displaysystemrelatedinfo::getGPUInfoFromRegedit(QList<GPUInfo> &) {}
void displaysystemrelatedinfo::getGPUInfoFromNvapi(QList<GPUInfo> &) {}
void displaysystemrelatedinfo::getGPUInfoFromAgs(QList<GPUInfo> &) {}
void displaysystemrelatedinfo::getGPUInfoFromDxdiag(QList<GPUInfo> &, QString) {}
bool displaysystemrelatedinfo::isGPUListed(const QList<GPUInfo> &, const QString &) const { return false; }
void displaysystemrelatedinfo::reportNvapiError(const QString &, int) {}
