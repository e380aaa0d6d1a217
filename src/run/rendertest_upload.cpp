// Placeholder until the submission lands.
#include "rendertest.h"

void RenderTest::uploadResults() {}
void RenderTest::showResults(bool) {}
