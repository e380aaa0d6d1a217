// Placeholder until the benchmark window lands.
#include "rendertest.h"

RenderTest *RenderTest::instance()
{
    static RenderTest *const window = new RenderTest;
    return window;
}
RenderTest::RenderTest(QWidget *parent) : QWidget(parent) {}
RenderTest::~RenderTest() = default;
void RenderTest::setRunOptions(bool, const QByteArray &) {}
void RenderTest::showStatus(QString, QString) {}
void RenderTest::showContent(QString) {}
void RenderTest::showTestAgain() {}
void RenderTest::showRenderFinished() {}
bool RenderTest::renderTestprocedure() { return false; }
void RenderTest::onCloseBtnClicked() {}
void RenderTest::mousePressEvent(QMouseEvent *event) { QWidget::mousePressEvent(event); }
void RenderTest::mouseReleaseEvent(QMouseEvent *event) { QWidget::mouseReleaseEvent(event); }
void RenderTest::mouseMoveEvent(QMouseEvent *event) { QWidget::mouseMoveEvent(event); }
