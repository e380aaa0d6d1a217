// Placeholder until the render launch lands.
#include "rendertest.h"

void RenderTest::renderProject() {}
