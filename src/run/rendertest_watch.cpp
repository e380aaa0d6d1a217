#include "run/rendertest.h"

#include "platform/console.h"
#include "platform/userfolder.h"
#include "results/displayresults.h"
#include "run/coverpicture.h"
#include "run/displaywidth.h"
#include "run/elapsedtime.h"
#include "run/renderwatch.h"
#include "run/resultrecord.h"
#include "run/runhistory.h"
#include "run/timeleft.h"
#include "ui_rendertest.h"

#include <glog/logging.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

// A headless run with a terminal on its error stream keeps one line there, rewritten in place;
// logs and scripts reading a pipe or a file see nothing of it.
bool showsTerminalLine(bool silence)
{
    return silence && platform::standardErrorIsTerminal();
}

// Whether the progress line stands unfinished on the terminal.
bool terminalLineOpen = false;
// What the open line shows: the same text is not written again.
QByteArray terminalLineShown;
// The open line's whole text, to be cut again to a resized terminal's width.
QString terminalLineText;

bool hasScreen()
{
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

} // namespace

void RenderTest::showUnseen()
{
    unseen = true;
    show();
    setUpdatesEnabled(false);
}

void RenderTest::leaveCoverToCode()
{
    // The cover's style sheet decodes the picture as soon as the window's flags are set, on this
    // thread and before the window can show: the sheet goes before that.
    ui->label_2->setStyleSheet(QString());
}

void RenderTest::setCover(QImage picture)
{
    if (!picture.isNull())
        new CoverPicture(ui->label_2, QPixmap::fromImage(std::move(picture)));
}

void RenderTest::showElapsed(qint64 ms)
{
    // A label nobody sees would still lay out its text every second, beside the render.
    if (!unseen)
        showElapsedText(timeleft::windowText(ms, expectedRenderMs));
    if (showsTerminalLine(silence))
        writeTerminalLine(timeleft::terminalText(ms, expectedRenderMs));
}

void RenderTest::writeTerminalLine(const QString &text)
{
    // A resize is told to the line at once: a line wider than the narrowed terminal would wrap
    // until its next rewrite, seconds away.
    const int resizes = platform::terminalResizedNotice();
    if (!terminalResizes && resizes >= 0) {
        terminalResizes = new QSocketNotifier(resizes, QSocketNotifier::Read, this);
        connect(terminalResizes, &QSocketNotifier::activated, this, [this] {
            platform::takeTerminalResizedNotices();
            if (terminalLineOpen)
                writeTerminalLine(terminalLineText);
        });
    }
    terminalLineText = text;
    // A line longer than the terminal would wrap, and the next rewrite, which goes back to the
    // line's start only, would leave the first part standing above it. The terminal's width is
    // asked again once its window was resized.
    const QByteArray line
        = displaywidth::terminalLine(text, platform::standardErrorColumns()).toLocal8Bit();
    if (terminalLineOpen && line == terminalLineShown)
        return;
    // One write a rewrite: the return, the line and the clearing of what an older, longer line
    // left to its right.
    const QByteArray rewrite = "\r" + line + "\033[K";
    std::fwrite(rewrite.constData(), 1, size_t(rewrite.size()), stderr);
    std::fflush(stderr);
    terminalLineShown = line;
    terminalLineOpen = true;
}

void RenderTest::endTerminalLine()
{
    if (!terminalLineOpen)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    terminalLineOpen = false;
}

void RenderTest::showElapsedText(const QString &text)
{
    if (!elapsedLabel) {
        // On the status title's line, at its right end: the title is short while a render runs,
        // and neither its layout nor its text changes.
        elapsedLabel = new ElapsedTime(ui->Title);
        elapsedLabel->setObjectName(QStringLiteral("elapsedTime"));
    }
    const QRect title = ui->Title->rect();
    elapsedLabel->setGeometry(
        title.right() + 1 - ElapsedTime::width, title.top(), ElapsedTime::width, title.height());
    elapsedLabel->setText(text);
    elapsedLabel->show();
}

void RenderTest::hideElapsed()
{
    if (elapsedLabel)
        elapsedLabel->hide();
}

void RenderTest::expectRenderTime()
{
    runhistory::Entry current;
    current.cpu = runRecord.cpuInfo;
    current.gpu = resultrecord::gpuText(runRecord);
    current.memory = runRecord.totalMemory + QStringLiteral(" GB");
    const QString settings = installationFile(QStringLiteral("usr/usr.ini"));
    current.renderQuality
        = resultrecord::renderQualityName(resultrecord::readQualitySetting(settings));
    current.resolutionScale = resultrecord::readResolutionScale(settings);
    QVector<runhistory::Entry> history;
    QString error;
    expectedRenderMs.reset();
    if (runhistory::loadComparable(
            runhistory::historyPath(platform::userDataFolder()), 0, { current }, &history, &error))
        expectedRenderMs = timeleft::expectedMs(history, current);
    if (expectedRenderMs)
        LOG(INFO) << "the last comparable render took " << *expectedRenderMs << " ms";
}

std::unique_ptr<QTimer> RenderTest::tickElapsed(
    const std::function<QString(qint64 ms)> &terminalText)
{
    auto timer = std::make_unique<QTimer>();
    const bool window = hasScreen();
    const bool terminal = showsTerminalLine(silence);
    if (!window && !terminal)
        return timer;
    QElapsedTimer clock;
    clock.start();
    if (terminal)
        writeTerminalLine(terminalText(0));
    timer->setInterval(1000);
    connect(timer.get(), &QTimer::timeout, this, [this, clock, window, terminal, terminalText] {
        if (window)
            showElapsedText(timeleft::windowText(clock.elapsed(), std::nullopt));
        if (terminal)
            writeTerminalLine(terminalText(clock.elapsed()));
    });
    timer->start();
    return timer;
}

void RenderTest::sayInterrupted() const
{
    if (!showsTerminalLine(silence))
        return;
    // The progress line keeps the time it reached; the word stands on a line of its own.
    std::fprintf(stderr, "%s%s\n", terminalLineOpen ? "\n" : "",
        tr("interrupted").toLocal8Bit().constData());
    std::fflush(stderr);
    terminalLineOpen = false;
}

void RenderTest::endRenderWatch(RenderWatch &watch)
{
    runConditions = watch.finish();
    emit renderRunning(false);
    LOG(INFO) << runconditions::logSection(runConditions).toStdString();
    LOG(INFO) << "run conditions: "
              << QJsonDocument(runConditions.toJson()).toJson(QJsonDocument::Compact).toStdString();
    hideElapsed();
    endTerminalLine();
}

void RenderTest::showRunConditionsWarning()
{
    const QString warning = runconditions::warning(runConditions);
    // The results window opens over the benchmark window: the warning stands above its heading,
    // in the title strip's free part, where it is read first; on the benchmark window beside
    // its "Test Again" button. Neither window's own widgets move.
    struct Place
    {
        QWidget *window;
        QLabel *&label;
        QRect geometry;
        Qt::Alignment alignment;
    };
    const Place places[] = {
        { resultsWindow, resultsConditionsWarning, QRect(80, 8, 531, 38),
            Qt::AlignLeft | Qt::AlignBottom },
        { this, conditionsWarning, QRect(196, 362, 425, 56), Qt::AlignLeft | Qt::AlignTop },
    };
    for (const Place &place : places) {
        if (!place.window)
            continue;
        if (warning.isEmpty()) {
            if (place.label)
                place.label->hide();
            continue;
        }
        if (!place.label) {
            place.label = new QLabel(place.window);
            place.label->setTextFormat(Qt::PlainText);
            place.label->setObjectName(QStringLiteral("runConditionsWarning"));
            place.label->setGeometry(place.geometry);
            // A caution's amber on the windows' dark ground.
            place.label->setStyleSheet(
                QStringLiteral("QLabel{color:#e8a33d;font-size:12px;background:transparent;}"));
            place.label->setAlignment(place.alignment);
            place.label->setWordWrap(true);
            // Presses go on to the window, which drags by its title strip.
            place.label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        place.label->setText(QStringLiteral("⚠ ") + warning);
        place.label->show();
        place.label->raise();
    }
}

// A window shows the time every second; a terminal's line alone, with the samples.
RenderWatch::Telling RenderTest::elapsedTelling() const
{
    if (hasScreen())
        return RenderWatch::Telling::everySecond;
    return showsTerminalLine(silence) ? RenderWatch::Telling::withSamples
                                      : RenderWatch::Telling::never;
}
