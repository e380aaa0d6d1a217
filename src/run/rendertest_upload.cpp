#include "results/displayresults.h"
#include "run/rendertest.h"
#include "ui_rendertest.h"
#include "widgets/windowplacement.h"

#include <glog/logging.h>

#include <QDebug>
#include <QScreen>

void RenderTest::uploadResults()
{
    LOG(INFO) << "Uploading json file...";
    // A run started while a record is being sent again would be told that submission's outcome
    // as its own; the button comes back with the outcome.
    ui->startBtn->hide();
    ui->progressBar->setVisible(true);
    qDebug() << runRecord.totalTime / 60000 << "min";
    qDebug() << "Displaying results...";

    // A re-upload may come before any run made the window, as from a test's own window.
    const bool ok = results()->submitResults(
        env, installationFile(QStringLiteral("VexaBenchmarkResults.json")));
    if (ok) {
        showResults(true);
        showRenderFinished();
        return;
    }
    showResults(false);
    failStage(
        tr("Submission Failed"), tr("The network is unstable. Please check the network settings"));
}

void RenderTest::showResults(bool ok)
{
    // The benchmark window stays on top of the others: the results stand above it as its
    // dialog, transient for it (window managers stack a transient over its window, and tiling
    // ones float it), in the same layer, and over its middle, where no part of them is hidden.
    results()->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    LOG(INFO) << "Displaying results...";
    resultsWindow->setDisplayWindow(runRecord, ok);
    const QScreen *const shownOn = screen();
    resultsWindow->move(windowplacement::centredOver(
        frameGeometry(), resultsWindow->size(), shownOn ? shownOn->availableGeometry() : QRect()));
    resultsWindow->show();
    showRunConditionsWarning();
    qDebug() << "Show results";
}
