// Placeholder until GPU memory and renderer detection land.
#include "displaysystemrelatedinfo.h"

void displaysystemrelatedinfo::getUsedGPUMemory(float &usedMemory) { usedMemory = 0.0f; }
bool displaysystemrelatedinfo::isRendererRunning() { return false; }
