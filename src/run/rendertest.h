#pragma once

#include "platform/processes.h"
#include "probe/gpuinfo.h"
#include "results/runrecord.h"
#include "run/renderwatch.h"
#include "run/runconditions.h"
#include "run/runsummary.h"
#include "widgets/titlebardrag.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

class displayResults;
class ElapsedTime;
class QLabel;
class QSocketNotifier;
class QThreadPool;
class QTimer;
namespace platform {
class HeldFile;
}
namespace scenepackage {
struct ArchiveCheck;
}
namespace resultrecord {
struct RenderReport;
} // namespace resultrecord

namespace runhistory {
struct Entry;
}

namespace Ui {
class RenderTest;
} // namespace Ui

// The benchmark window, and the holder of a run's state: every stage of a run is one of its
// member operations.
class RenderTest : public QWidget
{
    Q_OBJECT

public:
    static RenderTest *instance();
    // The program folder, where the scene archive, 7-Zip and the network module are: the folder
    // of the path the program was started by, a link's own folder included, given before the
    // window is made. Without it, the folder of the program's file.
    static void setProgramFolder(const QString &folder);

    explicit RenderTest(QWidget *parent = nullptr);
    ~RenderTest() override;

    void setRunOptions(bool silence, const QByteArray &outputPath);
    // How often a headless run renders the unpacked scene, 1 to runsummary::maxRuns.
    void setRenderRuns(int runs);
    // Whether a headless run gives its result on standard output as one JSON object, with the
    // console report and every other line on standard error.
    void setJsonOutput(bool json);

    // The program's exit code as the run left it: 0, unsavedResultsExitCode after a headless run
    // whose result file or summary could not be written, or 128 + the signal's number after the
    // system asked the program to end.
    static int exitCode();
    static constexpr int unsavedResultsExitCode = 2;
    // From now on the system's requests to end the program (a user's kill, a closed terminal, a
    // logout) end it as the close button does, stopping a render under way.
    static void endOnTerminationRequests();

    // Window states through which every stage reports.
    void showStatus(QString title, QString content);
    void showContent(QString content);
    void showTestAgain();
    void showRenderFinished();
    // The cover picture, read beforehand by whoever shows the window; without one, as on a
    // platform without a screen, the cover stays empty.
    void setCover(QImage picture);
    // Shows the window on a platform without a screen, where nobody can see it: it follows the
    // run without drawing anything.
    void showUnseen();
    // What the window says now, as "title: content"; for a run nobody can watch.
    QString statusText() const;

    // The stages of a run, in their order.
    bool checkRendererVersion();
    bool checkSystemResources();
    void prepareScene();
    // Renders the unpacked scene as often as the run asks for, then sums the renders up.
    void renderEachRun();
    bool clearLastFile();
    bool prepareUnzipDir();
    bool validateZipFile();
    void uploadResults();
    void showResults(bool ok);

    static QString formatDuration(int ms);
    QString readRenderQuality();

signals:
    // While the launcher runs: the busy bar may then move more slowly, as the time elapsed
    // beside the status shows that the render is alive.
    void renderRunning(bool running);

public slots:
    bool renderTestprocedure();
    void renderProject();
    void gatherResults();
    void onCloseBtnClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Return, Enter or Space start a run while the start button shows; the buttons themselves
    // take no focus.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend struct RenderTestAccess; // the tests' view of a run's state

    // Closing the window by any means ends the application, as its close button does.
    void closeEvent(QCloseEvent *event) override;
    // Waits in a nested event loop, so that the window keeps answering meanwhile.
    static void waitInEventLoop(int ms);

    // A file in the renderer's installation folder, in the system's own separators.
    QString installationFile(const QString &name) const;
    // Every stage's end on a failure: the window shows the stage's title and reason and offers
    // "Test Again". Gives false, for the stage to return.
    bool failStage(const QString &title, const QString &reason);
    // The window's state after a render that left no usable results.
    void showRenderFailed();
    // The pieces of gatherResults: the renderer's report, read and checked (false, with the
    // window showing why, when it gives no results); the render's figures in the run's record;
    // the record written where the mode wants it (false when a file was to be written and could
    // not be).
    bool readRenderReport(resultrecord::RenderReport *report);
    void measureRender(const resultrecord::RenderReport &report);
    bool saveResults(QString *outputFullPath);
    // The end of a headless render: the console report, then, after the last render, the program
    // ends.
    void printHeadlessResults(const QString &outputFullPath, bool saved);
    void endHeadlessRun(const QString &outputFullPath, bool saved);
    static void setExitCode(int code);
    // The results window, made on first use and kept for every later run.
    displayResults *results();
    // The scene stage's three steps: finding the archive, extractor and folder, unpacking and
    // checking the scene, reading its render queue. Each shows its own failure.
    bool findSceneFiles();
    bool unpackScene();
    bool readSceneQueue();
    // The archive, opened and checked whole; the window goes on drawing meanwhile, and a close
    // stops the check.
    scenepackage::ArchiveCheck checkArchiveFile(const QString &path);
    scenepackage::ArchiveCheck checkHeldArchive();
    static QThreadPool *archiveCheckThreads();
    // The render's two steps: the results of the last run removed (false when one is still in
    // the way), then the launcher started and waited for (false, with the reason, when it could
    // not be started).
    bool clearLastResults();
    bool launchRenderer(const QString &launcher, const QStringList &arguments, QString *failure);
    // The render's watch: the time elapsed while it runs (with the time left, where the history
    // knows how long a render of this machine and quality takes), its run conditions when it
    // ends.
    void showElapsed(qint64 ms);
    void showElapsedText(const QString &text);
    void hideElapsed();
    void expectRenderTime();
    // Ticks of the time elapsed while the scene archive is checked or unpacked: beside the
    // status where a screen shows them, and on the terminal line of a headless run in the words
    // given for it; they stop with the timer.
    std::unique_ptr<QTimer> tickElapsed(const std::function<QString(qint64 ms)> &terminalText);
    // The headless run's one line on its terminal, rewritten in place and cut to the terminal's
    // width, and its end, which clears it.
    void writeTerminalLine(const QString &text);
    void endTerminalLine();
    void endRenderWatch(RenderWatch &watch);
    // A headless run on a terminal that the system asked to end says so there, after ending the
    // progress line.
    void sayInterrupted() const;
    void showRunConditionsWarning();
    // The cover is not the style sheet's to read: see setCover.
    void leaveCoverToCode();
    // Where the render's time elapsed is shown, and so how often it is told.
    RenderWatch::Telling elapsedTelling() const;
    // Adds a completed render to the user's history of runs.
    void addToHistory();
    // What went on beside the render, for its line in the history: the conditions and whether
    // they disturbed the render.
    void describeRunConditions(runhistory::Entry *entry) const;
    // Counts a completed headless render; true when it was the run's last, whose summary has
    // then been shown.
    bool renderCompleted(const QString &resultFile);
    void showSummary();
    // Where the headless run's console lines go: standard output, or standard error when the
    // result goes there as JSON.
    std::FILE *reportStream() const;

    QString unzipDir;
    // Whether the last choice of unzipDir found a volume with room, usable or not.
    bool unzipRoomFound = false;
    TitleBarDrag titleBarDrag;
    QString installPath;
    // The machine and the render, from gpuInfo to videoTime, as the stages fill them in turn.
    RunRecord runRecord;
    QString sceneFolder;
    QString sceneDigest;
    qint64 sceneSize = 0;
    // The archive as it was checked, held open until the next run: 7-Zip unpacks this file, not
    // whatever its name may lead to by then.
    std::shared_ptr<platform::HeldFile> heldArchive;
    // Set when the window closes, to stop a check under way.
    std::shared_ptr<std::atomic<bool>> archiveCheckStop;
    displayResults *resultsWindow = nullptr;
    QString env;
    bool silence = false;
    // Shown where nobody can see it: nothing of it is laid out or drawn.
    bool unseen = false;
    QString outputPath;
    // Why the last result file could not be written, as the system said.
    QString unsavedWhy;
    int renderRuns = 1;
    bool jsonOutput = false;
    runsummary::Series series;
    Ui::RenderTest *ui = nullptr;
    QString appDir;
    RunConditions runConditions;
    ElapsedTime *elapsedLabel = nullptr;
    // Told when the terminal under the headless run's line was resized.
    QSocketNotifier *terminalResizes = nullptr;
    // How long the render is expected to take, from the history; nothing where it does not know.
    std::optional<int> expectedRenderMs;
    QLabel *conditionsWarning = nullptr;
    QLabel *resultsConditionsWarning = nullptr;
    // When the launcher was started: a report older than that is not this run's.
    QDateTime launcherStart;
};
