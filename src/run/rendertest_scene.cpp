// Placeholder until the scene preparation lands.
#include "rendertest.h"

void RenderTest::prepareScene() {}
bool RenderTest::clearLastFile() { return false; }
bool RenderTest::prepareUnzipDir() { return false; }
bool RenderTest::validateZipFile() { return false; }
