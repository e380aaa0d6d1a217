#pragma once

#include "results/displayresults.h"
#include "run/rendertest.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>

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

    // Keeps the one thread left to the window's archive checks busy until released, as a slow
    // disk would: a check started meanwhile waits behind it, and the window with it.
    class ArchiveChecksHeld
    {
    public:
        ArchiveChecksHeld()
            : threads(RenderTest::archiveCheckThreads())
            , threadsBefore(threads->maxThreadCount())
        {
            threads->setMaxThreadCount(1);
            // Bounded, so that a test that never releases it fails instead of hanging.
            threads->start([gate = gate, ended = ended] {
                gate->tryAcquire(1, 20000);
                ended->store(true);
            });
        }
        ~ArchiveChecksHeld()
        {
            release();
            threads->waitForDone();
            threads->setMaxThreadCount(threadsBefore);
        }
        ArchiveChecksHeld(const ArchiveChecksHeld &) = delete;
        ArchiveChecksHeld &operator=(const ArchiveChecksHeld &) = delete;
        // Whether the thread is still kept busy: nothing behind it has run yet.
        bool holding() const { return !ended->load(); }
        void release()
        {
            if (!released)
                gate->release();
            released = true;
        }

    private:
        QThreadPool *threads;
        int threadsBefore;
        std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
        bool released = false;
    };
};
