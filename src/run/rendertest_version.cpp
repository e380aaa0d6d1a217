// Placeholder until the installation check lands.
#include "rendertest.h"

bool RenderTest::checkRendererVersion() { return false; }
