// Placeholder until the entry lands.
#include "rendertest.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RenderTest::instance()->show();
    return app.exec();
}
