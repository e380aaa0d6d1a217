#pragma once

#include "run/rendertest.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>

// The tests' view of the benchmark window's run state, which the window keeps private.
struct RenderTestAccess
{
    static QString &appDir(RenderTest *w) { return w->appDir; }
    static QString &installPath(RenderTest *w) { return w->installPath; }
    static QString &installerVersion(RenderTest *w) { return w->installerVersion; }
    static QString &env(RenderTest *w) { return w->env; }
    static QString &unzipDir(RenderTest *w) { return w->unzipDir; }
    static QString &sceneFolder(RenderTest *w) { return w->sceneFolder; }
    static QString &sceneDigest(RenderTest *w) { return w->sceneDigest; }
    static qint64 &sceneSize(RenderTest *w) { return w->sceneSize; }
    static GPUInfo &gpuInfo(RenderTest *w) { return w->gpuInfo; }
    static float &usedGPUMemory(RenderTest *w) { return w->usedGPUMemory; }
    static QString &availableMemory(RenderTest *w) { return w->availableMemory; }
    static QString &totalMemory(RenderTest *w) { return w->totalMemory; }
    static QString &cpuInfo(RenderTest *w) { return w->cpuInfo; }
    static QString &screenInfo(RenderTest *w) { return w->screenInfo; }
    static QString &osInfo(RenderTest *w) { return w->osInfo; }
    static QString &cid(RenderTest *w) { return w->cid; }
    static double &averageFPS(RenderTest *w) { return w->averageFPS; }
    static int &totalTime(RenderTest *w) { return w->totalTime; }
    static int &picTime(RenderTest *w) { return w->picTime; }
    static int &videoTime(RenderTest *w) { return w->videoTime; }

    static Ui::RenderTest *ui(RenderTest *w) { return w->ui; }
    static displayResults *resultsWindow(RenderTest *w) { return w->resultsWindow; }
    // The results window, made as the window makes it on first use.
    static displayResults *results(RenderTest *w) { return w->results(); }
    static void showElapsed(RenderTest *w, qint64 ms) { w->showElapsed(ms); }
    static void showWarning(RenderTest *w, const RunConditions &conditions)
    {
        w->runConditions = conditions;
        w->showRunConditionsWarning();
    }
    static bool dragging(RenderTest *w) { return w->titleBarDrag.active(); }
    // Waits for every archive check still reading, a stopped one too.
    static void waitForArchiveChecks() { RenderTest::archiveCheckThreads()->waitForDone(); }

    template <typename T = QWidget> static T *widget(RenderTest *w, const char *name)
    {
        return w->findChild<T *>(QLatin1String(name));
    }
    static QString title(RenderTest *w) { return widget<QLabel>(w, "Title")->text(); }
    static QString content(RenderTest *w) { return widget<QLabel>(w, "Content")->text(); }
    static QPushButton *startBtn(RenderTest *w) { return widget<QPushButton>(w, "startBtn"); }
    static QPushButton *closeBtn(RenderTest *w) { return widget<QPushButton>(w, "closeBtn"); }
    static QProgressBar *progressBar(RenderTest *w)
    {
        return widget<QProgressBar>(w, "progressBar");
    }

    static std::function<void(int)> &pause(RenderTest *w) { return w->pause; }
    static std::function<void(const QStringList &)> &endProcesses(RenderTest *w)
    {
        return w->endProcesses;
    }
    // A window that a test may delete: at its end it leaves every renderer process alone, those
    // of other tests running at the same time too.
    static void keepProcesses(RenderTest *w)
    {
        w->endProcesses = [](const QStringList &) {};
    }
};
