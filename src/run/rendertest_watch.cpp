#include "rendertest.h"

#include "platform/console.h"
#include "run/renderwatch.h"
#include "ui_rendertest.h"

#include <glog/logging.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>

#include <cstdio>

namespace {

// A headless run with a terminal on its error stream keeps one line there, rewritten in place;
// logs and scripts reading a pipe or a file see nothing of it.
bool showsTerminalLine(bool silence)
{
    return silence && platform::standardErrorIsTerminal();
}

bool hasScreen()
{
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

} // namespace

void RenderTest::showElapsed(qint64 ms)
{
    const QString time = formatDuration(int(qMin<qint64>(ms, 0x7fffffff)));
    if (!elapsedLabel) {
        // On the status title's line, at its right end, in the colour of the status text: the
        // title is short while a render runs, and neither its layout nor its text changes.
        elapsedLabel = new QLabel(ui->Title);
        elapsedLabel->setObjectName(QStringLiteral("elapsedTime"));
        elapsedLabel->setStyleSheet(
            QStringLiteral("QLabel{color:#a1a2a5;font-size:13px;font-weight:normal;}"));
        elapsedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    elapsedLabel->setGeometry(ui->Title->rect());
    elapsedLabel->setText(tr("Elapsed %1").arg(time));
    elapsedLabel->show();

    if (showsTerminalLine(silence)) {
        std::fprintf(stderr, "\r%s", tr("Rendering… %1").arg(time).toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

void RenderTest::endRenderWatch(RenderWatch &watch)
{
    runConditions = watch.finish();
    LOG(INFO) << runconditions::logSection(runConditions).toStdString();
    LOG(INFO) << "run conditions: "
              << QJsonDocument(runConditions.toJson()).toJson(QJsonDocument::Compact).toStdString();
    if (elapsedLabel)
        elapsedLabel->hide();
    if (showsTerminalLine(silence)) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void RenderTest::showRunConditionsWarning()
{
    const QString warning = runconditions::warning(runConditions);
    if (warning.isEmpty()) {
        if (conditionsWarning)
            conditionsWarning->hide();
        return;
    }
    if (!conditionsWarning) {
        // Beside the result's status and its "Test Again" button, in the free space to the
        // button's right, in a colour that reads as a caution on the window's dark ground.
        conditionsWarning = new QLabel(this);
        conditionsWarning->setObjectName(QStringLiteral("runConditionsWarning"));
        conditionsWarning->setGeometry(196, 360, 425, 60);
        conditionsWarning->setStyleSheet(QStringLiteral("QLabel{color:#e8a33d;font-size:12px;}"));
        conditionsWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        conditionsWarning->setWordWrap(true);
    }
    conditionsWarning->setText(QStringLiteral("⚠ ") + warning);
    conditionsWarning->show();
    conditionsWarning->raise();
}

// Whether the watch's second ticks have anywhere to show.
bool RenderTest::showsElapsedTime() const
{
    return hasScreen() || showsTerminalLine(silence);
}
