// Placeholder until the preflight checks land.
#include "rendertest.h"

bool RenderTest::checkSystemResources() { return false; }
