// Placeholder until the result gathering lands.
#include "rendertest.h"

void RenderTest::gatherResults() {}
QString RenderTest::formatDuration(int) { return QString(); }
QString RenderTest::readRenderQuality() { return QStringLiteral("-"); }
