#pragma once

#include "results/displayresults.h"
#include "run/rendertest.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>

// The benchmark window's widgets, found by their object names as any test may find them.
struct RenderTestParts
{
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
    // The results window, once a run or an upload has made it.
    static displayResults *resultsWindow(RenderTest *w) { return w->findChild<displayResults *>(); }

    // The widgets through which the stages report, under their object names.
    struct Form
    {
        QLabel *Title = nullptr;
        QLabel *Content = nullptr;
        QPushButton *startBtn = nullptr;
        QProgressBar *progressBar = nullptr;
    };
    static Form form(RenderTest *w)
    {
        return { widget<QLabel>(w, "Title"), widget<QLabel>(w, "Content"), startBtn(w),
            progressBar(w) };
    }
};

// The tests' view of the benchmark window's run state, which the window keeps private.
struct RenderTestAccess : RenderTestParts
{
    static QString &appDir(RenderTest *w) { return w->appDir; }
    static QString &installPath(RenderTest *w) { return w->installPath; }
    static QString &env(RenderTest *w) { return w->env; }
    static QString &unzipDir(RenderTest *w) { return w->unzipDir; }
    static QString &sceneFolder(RenderTest *w) { return w->sceneFolder; }
    static QString &sceneDigest(RenderTest *w) { return w->sceneDigest; }
    static qint64 &sceneSize(RenderTest *w) { return w->sceneSize; }
    // The machine and the render as the stages found them.
    static RunRecord &runRecord(RenderTest *w) { return w->runRecord; }

    // The results window, made as the window makes it on first use.
    static displayResults *results(RenderTest *w) { return w->results(); }
    static void showElapsed(RenderTest *w, qint64 ms) { w->showElapsed(ms); }
    static void expectRenderMs(RenderTest *w, std::optional<int> ms) { w->expectedRenderMs = ms; }
    static void showWarning(RenderTest *w, const RunConditions &conditions)
    {
        w->runConditions = conditions;
        w->showRunConditionsWarning();
    }
    static bool dragging(RenderTest *w) { return w->titleBarDrag.active(); }
    // Waits for every archive check still reading, a stopped one too.
    static void waitForArchiveChecks() { RenderTest::archiveCheckThreads()->waitForDone(); }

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
