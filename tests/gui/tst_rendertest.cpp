/*
 * Drives a RenderTest window as a user would and checks its layout, texts, dragging, closing and a
 * complete failing run. Each test, and each of its data rows, gets a new window from init and
 * loses it in cleanup; the private widgets and state are read through RenderTestAccess. The
 * environment set once in initTestCase points the program at an empty store, so runs started here
 * stop at the installation check, about a second later. Tests that close the window must give the
 * event loop back before the next one starts.
 */
#include "run/rendertest.h"

#include "probe/displaysystemrelatedinfo.h"
#include "rendertestaccess.h"
#include "results/displayresults.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

using A = RenderTestAccess;

namespace {

// Compared letter by letter with the window's content line, so its spelling has to match the
// window's own. The same text is the lookup key of a row in chineseTexts_data.
const QString introText = QStringLiteral(
    "The test is carried out by opening a preset project and rendering an image, which will "
    "generate results within 10-20 minites");

// A quit request also makes every later nested loop return at once, until the application's
// own loop has run again; give the next test a working event loop.
void recoverFromQuit()
{
    // Queued before exec() starts, since exec() blocks: the zero timer fires on the loop's first
    // pass and ends it again.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around every test function and around
// every data row, so no row sees a window changed by another. A slot ending in _data fills the
// table for the slot of the same name.
class tst_rendertest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsIdle();
    void formAsBuilt_data();
    void formAsBuilt();
    void windowStates_data();
    void windowStates();
    void draggingTheTitleStrip_data();
    void draggingTheTitleStrip();
    void rightButtonDoesNotEndADrag();
    void closingEndsWaitsAndQuits_data();
    void closingEndsWaitsAndQuits();
    void endingTheWindowEndsTheRenderer();
    void testAgainStartsANewRun();
    void chineseTexts_data();
    void chineseTexts();
    void windowSpeaksChinese();

private:
    // Held by the test object so that the folder outlives the single tests; it is deleted from
    // disk with this pointer.
    QScopedPointer<QTemporaryDir> registry;
    // Turns null by itself when the window is deleted, which a close does through
    // WA_DeleteOnClose. That lets tests check that the window is gone, and lets cleanup run after
    // a test that has already ended it.
    QPointer<RenderTest> window;
};

void tst_rendertest::initTestCase()
{
    // Comes before any window is made: deleting a window ends programs by name, as
    // endingTheWindowEndsTheRenderer checks, and cleanup deletes one after each test.
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    registry.reset(new QTemporaryDir);
    QVERIFY(registry->isValid());
    // An empty store: a run stops at once, in the installation check.
    qputenv("VEXA_REGISTRY_DIR", registry->path().toUtf8());
}

void tst_rendertest::init()
{
    // Made on the heap because the window deletes itself when closed; closing one on the stack
    // would destroy it twice.
    window = new RenderTest;
    // A fixed place on the screen, which the "window" row of formAsBuilt relies on.
    window->move(40, 40);
    window->show();
    // The mouse tests send events to the native window handle, so the window has to be on screen
    // before a test begins.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_rendertest::cleanup()
{
    // Does nothing when the test has already closed or deleted the window, as the pointer is null
    // by then.
    delete window;
}

void tst_rendertest::startsIdle()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("VexaBenchmark"));
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->isWindow());
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    // With this attribute off, Qt does not count the window among those whose closing ends the
    // application.
    QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(A::title(window), QStringLiteral("Hardware Test"));
    QCOMPARE(A::content(window), introText);
    QCOMPARE(A::startBtn(window)->text(), QStringLiteral("Start Testing"));
    QVERIFY(A::startBtn(window)->isVisible());
    QVERIFY(!A::progressBar(window)->isVisible());
    // A range of 0 to 0 is the busy indicator.
    QCOMPARE(A::progressBar(window)->minimum(), 0);
    QCOMPARE(A::progressBar(window)->maximum(), 0);
    QVERIFY(!A::dragging(window));
    QVERIFY(!A::resultsWindow(window));
    QCOMPARE(A::appDir(window), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

void tst_rendertest::formAsBuilt_data()
{
    // Geometries of child widgets are relative to their parent, that of the window is on the
    // screen. The numbers fit together: the busy bar ends at 423 + 6 = 429, the window's lower
    // edge, and the close button at 626 + 40 = 666, its right edge.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The widget found at the middle of that rectangle, where the stacking order decides.
    QTest::addColumn<QString>("topmost");

    // An empty last column skips the check of what lies on top.
    QTest::newRow("window") << "RenderTest" << QRect(40, 40, 666, 429) << "";
    QTest::newRow("start button") << "startBtn" << QRect(60, 360, 121, 41) << "startBtn";
    QTest::newRow("busy bar") << "progressBar" << QRect(0, 423, 666, 6) << "";
    QTest::newRow("texts") << "verticalLayoutWidget" << QRect(60, 260, 561, 98) << "";
    QTest::newRow("cover") << "label_2" << QRect(0, 0, 666, 241) << "label_2";
    // The strip takes its layout's size and lies over the cover.
    QTest::newRow("title strip") << "TitleBar" << QRect(0, 0, 666, 32) << "TitleBar";
    QTest::newRow("close button") << "closeBtn" << QRect(626, 0, 40, 32) << "closeBtn";
}

void tst_rendertest::formAsBuilt()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, topmost);
    // The "window" row names the window itself, the other rows a widget inside it.
    QWidget *widget = window->objectName() == name ? window : A::widget(window, qPrintable(name));
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    if (!topmost.isEmpty()) {
        // childAt wants window coordinates, while the widget's own geometry is relative to its
        // parent. For the title strip the middle is (332, 15), which the 241 pixel high cover also
        // contains, so the row passes only while the strip is stacked above it. The cover's own
        // middle, (332, 120), lies clear of the strip.
        const QPoint middle = widget->mapTo(window, widget->rect().center());
        QCOMPARE(window->childAt(middle)->objectName(), topmost);
    }
}

void tst_rendertest::windowStates_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownContent");

    // The first two columns go into showStatus, the last two are what the window must show
    // afterwards. An empty text means "leave this line as it is", so blanking a line takes a
    // space.
    QTest::newRow("both") << "Testing"
                          << "Vexa Render Version Check..."
                          << "Testing"
                          << "Vexa Render Version Check...";
    QTest::newRow("empty title keeps the title") << ""
                                                 << "GPU Check..."
                                                 << "Hardware Test"
                                                 << "GPU Check...";
    QTest::newRow("empty content keeps the content") << "Testing"
                                                     << ""
                                                     << "Testing" << introText;
    QTest::newRow("a space blanks the content") << "Unzipping..."
                                                << " "
                                                << "Unzipping..."
                                                << " ";
    QTest::newRow("both empty change nothing") << ""
                                               << ""
                                               << "Hardware Test" << introText;
}

void tst_rendertest::windowStates()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownContent);

    window->showStatus(title, content);
    QCOMPARE(A::title(window), shownTitle);
    QCOMPARE(A::content(window), shownContent);

    // showContent sets the line whatever it is given.
    window->showContent(QString());
    QCOMPARE(A::content(window), QString());
    QCOMPARE(A::title(window), shownTitle);

    // Puts the window in the state of a run first. A new window already shows the button and hides
    // the bar, so without these two lines the checks below would hold even if showTestAgain
    // changed neither.
    A::startBtn(window)->hide();
    A::progressBar(window)->show();
    window->showTestAgain();
    QCOMPARE(A::title(window), shownTitle);
    QVERIFY(A::startBtn(window)->isVisible());
    QVERIFY(!A::progressBar(window)->isVisible());
    QCOMPARE(A::startBtn(window)->text(), QStringLiteral("Test Again"));
}

void tst_rendertest::draggingTheTitleStrip_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves"); // where the cursor goes, relative to its press
    QTest::addColumn<bool>("follows");

    // Offsets count from the press, not from the previous point. With the window at (40, 40), a
    // followed drag takes it to (70, 52), then (85, 60), then back past its start to (20, 45).
    const QList<QPoint> moves = { QPoint(30, 12), QPoint(45, 20), QPoint(-20, 5) };
    QTest::newRow("strip, left") << QPoint(20, 8) << moves << true;
    // The strip is 32 pixels high, rows 0 to 31: y = 30 is still on it, y = 33 in the row "just
    // below the strip" is not.
    QTest::newRow("strip, middle") << QPoint(400, 30) << moves << true;
    QTest::newRow("cover below the strip") << QPoint(300, 150) << moves << false;
    QTest::newRow("just below the strip") << QPoint(300, 33) << moves << false;
    QTest::newRow("start button") << QPoint(100, 380) << moves << false;
}

void tst_rendertest::draggingTheTitleStrip()
{
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(bool, follows);

    // Events go to the native window rather than to a chosen widget, so Qt picks the receiver from
    // the position and the stacking order counts, as with a real mouse.
    QWindow *handle = window->windowHandle();
    const QPoint start = window->pos();
    // Taken before the window moves and kept as the fixed point of the drag, because local
    // coordinates shift with the window. After a press at (20, 8) and the move by (30, 12), the
    // window has followed, so the offset (45, 20) is sent as local (35, 16).
    const QPoint pressGlobal = window->mapToGlobal(press);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, press);
    QCOMPARE(A::dragging(window), follows);
    for (const QPoint &offset : moves) {
        // Keep the cursor on the window wherever it has gone.
        const QPoint local = window->mapFromGlobal(pressGlobal + offset);
        QTest::mouseMove(handle, local);
        QCOMPARE(window->pos(), follows ? start + offset : start);
    }
    QTest::mouseRelease(
        handle, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(pressGlobal + moves.last()));
    QVERIFY(!A::dragging(window));
    // Once the button is up, a further move must leave the window where the drag put it.
    const QPoint settled = window->pos();
    QTest::mouseMove(handle, QPoint(200, 100));
    QCOMPARE(window->pos(), settled);
}

void tst_rendertest::rightButtonDoesNotEndADrag()
{
    QWindow *handle = window->windowHandle();
    const QPoint start = window->pos();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    // The right button goes down and up while the left one is still held; only the release of the
    // left button may end the drag.
    QTest::mousePress(handle, Qt::RightButton, Qt::NoModifier, QPoint(100, 10));
    QTest::mouseRelease(handle, Qt::RightButton, Qt::NoModifier, QPoint(100, 10));
    QVERIFY(A::dragging(window));
    // Local (130, 25) is (30, 15) away from the press at (100, 10), and the window has not moved
    // yet, so it moves by just that much.
    QTest::mouseMove(handle, QPoint(130, 25));
    QCOMPARE(window->pos(), start + QPoint(30, 15));

    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QVERIFY(!A::dragging(window));
    // Were the drag still on, this point, (50, 30) from the grip, would carry the window on to
    // start + (80, 45).
    QTest::mouseMove(handle, QPoint(150, 40));
    QCOMPARE(window->pos(), start + QPoint(30, 15));
}

void tst_rendertest::closingEndsWaitsAndQuits_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<bool>("duringCommand");
    // A run that fails in its first stage waits twice for half a second; closing during the
    // first wait ends both at once.
    QTest::newRow("close button, during a run") << true << false;
    QTest::newRow("closed from outside, during a run") << false << false;
    QTest::newRow("close button, during a probe command") << true << true;
}

void tst_rendertest::closingEndsWaitsAndQuits()
{
    QFETCH(bool, byButton);
    QFETCH(bool, duringCommand);

    // Set before the blocking call below, which returns only when the run or command is over; the
    // timer fires inside the event loop that call keeps running. At 100 ms it falls well within
    // the first half-second wait.
    QTimer::singleShot(100, window, [this, byButton] {
        if (byButton)
            QTest::mouseClick(A::closeBtn(window), Qt::LeftButton);
        else
            window->close();
    });
    QElapsedTimer clock;
    clock.start();
    // Stays false in the command row, which starts no run; there the elapsed time alone shows that
    // the close took effect.
    bool ran = false;
    if (duringCommand)
        displaysystemrelatedinfo::instance()->executeProgram(
            { QStringLiteral("30") }, QStringLiteral("sleep"), -1);
    else
        ran = window->renderTestprocedure();
    // Read before recoverFromQuit so that its loop is not counted. Recovery in turn comes before
    // the first check, since a failing check returns at once and would leave the next test without
    // a working event loop.
    const qint64 took = clock.elapsed();
    recoverFromQuit();

    QVERIFY(!ran);
    // Without the quit the run would take a full second, the command half a minute.
    QVERIFY2(took < 900, qPrintable(QString::number(took)));
    // Closed, the window deletes itself.
    QTRY_VERIFY(!window);
}

void tst_rendertest::endingTheWindowEndsTheRenderer()
{
    // A renderer and its launcher left running, under their own names, and a program of
    // another name beside them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after the folder and so destroyed before it: a QProcess kills a program still
    // running when it is destroyed, and only then are the files removed.
    std::vector<std::unique_ptr<QProcess>> running;
    for (const char *name : { "vexa_immerse", "vexa_launcher", "vexa_neighbour" }) {
        const QString program = dir.filePath(QLatin1String(name));
        // A copy of sleep under each name gives the processes the names by which the window is to
        // find them.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(program, { QStringLiteral("60") });
        QVERIFY(running.back()->waitForStarted());
    }
    // Deleted here rather than closed, so it is the destructor that must end the programs. The
    // pointer turns null and cleanup has nothing left to delete.
    delete window;
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(running[i]->waitForFinished(5000), qPrintable(running[i]->program()));
        // CrashExit means ended by a signal; sleep running out by itself would give a normal exit,
        // and only after 60 seconds.
        QCOMPARE(running[i]->exitStatus(), QProcess::CrashExit);
    }
    // The neighbour shares the "vexa_" prefix, so matching by the beginning of a name would be
    // caught here.
    QCOMPARE(running[2]->state(), QProcess::Running);
    running[2]->kill();
    QVERIFY(running[2]->waitForFinished());
}

void tst_rendertest::testAgainStartsANewRun()
{
    // Puts the window in its finished state without any render, so that the click below is made on
    // "Test Again".
    window->showRenderFinished();
    QCOMPARE(A::title(window), QStringLiteral("Render Finished"));
    QCOMPARE(A::content(window), QStringLiteral("Rendering result uploaded successfully"));
    QCOMPARE(A::startBtn(window)->text(), QStringLiteral("Test Again"));
    QVERIFY(A::startBtn(window)->isVisible());
    QVERIFY(!A::progressBar(window)->isVisible());

    // What the window shows while the run pauses, as seen from its own event loop.
    QList<QStringList> during;
    QTimer watch;
    // Each of the two pauses lasts about half a second, so looking every 50 ms sees both states
    // several times.
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QStringList state { A::title(window), A::content(window),
            QString::number(A::startBtn(window)->isVisible()),
            QString::number(A::progressBar(window)->isVisible()),
            // No results window shows during the run: none is made before a run shows one.
            QString::number(!A::resultsWindow(window) || !A::resultsWindow(window)->isVisible()) };
        // Keeps a state only when it differs from the last one, which turns the many looks into
        // the sequence of states shown.
        if (during.isEmpty() || during.last() != state)
            during << state;
    });
    watch.start();
    QElapsedTimer clock;
    clock.start();
    // The click returns only after the whole run, because the run is carried out inside the
    // button's handler; the clock therefore measures the run, and the timer above fires during it.
    QTest::mouseClick(A::startBtn(window), Qt::LeftButton);
    const qint64 took = clock.elapsed();
    watch.stop();
    // The installation check's pause, then the pause after its failure.
    QVERIFY2(took >= 1000 && took < 3000, qPrintable(QString::number(took)));
    // Exactly two states: a third would mean that the window showed something in between, such as
    // the new title beside the old content.
    QCOMPARE(during.size(), 2);
    // The digits stand for start button visible, busy bar visible and no results window showing.
    QCOMPARE(during.value(0),
        (QStringList { "Testing", "Vexa Render Version Check...", "0", "1", "1" }));
    QCOMPARE(during.value(1),
        (QStringList { "Test failed",
            "Vexa Render is not installed yet. Please install it first.\t⚠", "1", "0", "1" }));

    QCOMPARE(A::title(window), QStringLiteral("Test failed"));
    QCOMPARE(A::content(window),
        QStringLiteral("Vexa Render is not installed yet. Please install it first.\t⚠"));
    QCOMPARE(A::startBtn(window)->text(), QStringLiteral("Test Again"));
    QVERIFY(A::startBtn(window)->isVisible());
    QVERIFY(!A::progressBar(window)->isVisible());

    // A run that shows no results makes no results window (its style sheets' pictures would
    // load Qt's image plugins); one made once is a child of the window, kept and hidden for the
    // next run.
    QVERIFY(!A::resultsWindow(window));
    // This accessor makes the results window if there is none, unlike resultsWindow, which was
    // still null in the check before.
    displayResults *results = A::results(window);
    QCOMPARE(results->parentWidget(), window);
    // A second run with the results window already there must keep that same object and leave it
    // hidden.
    QTest::mouseClick(A::startBtn(window), Qt::LeftButton);
    QCOMPARE(A::resultsWindow(window), results);
    QVERIFY(!results->isVisible());
}

void tst_rendertest::chineseTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chinese");

    // Context and source together are the lookup key and must match the program's text exactly,
    // including the tab before the sign and a space at either end, as in "Only Vexa Render version
    // " and " is supported".
    const struct
    {
        const char *context;
        const char *source;
        const char *chinese;
    } table[] = {
        { "RenderTest", " is supported\t⚠", "版本的Vexa渲染器\t⚠" },
        { "RenderTest", " or above.\t⚠", "或以上版本\t⚠" },
        { "RenderTest", "Vexa Render Version Check...", "Vexa渲染器版本检测..." },
        { "RenderTest", "Vexa Render is not installed yet. Please install it first.\t⚠",
            "暂未安装Vexa渲染器，请先安装\t⚠" },
        { "RenderTest", "Vexa Render is running. Please exit first.\t⚠",
            "Vexa渲染器正在运行中，请先关闭。\t⚠" },
        { "RenderTest", "Do not interrupt the rendering process", "请勿随意中断渲染进程" },
        { "RenderTest", "GB. Please close some software first.\t⚠", "GB，请先关闭部分软件。\t⚠" },
        { "RenderTest", "GPU Check...", "GPU检测..." },
        { "RenderTest", "Hardware Test", "硬件测试" },
        { "RenderTest", "Is Vexa Render running...", "Vexa渲染器是否正在运行..." },
        { "RenderTest", "Only Vexa Render version ", "仅支持" },
        { "RenderTest",
            "Program error, the current process has been interrupted, please try again.\t⚠",
            "程序出错，当前流程已中断，请重新测试。\t⚠" },
        { "RenderTest", "RAM Check...", "系统内存检测..." },
        { "RenderTest", "Render Failed", "渲染失败" },
        { "RenderTest", "Render Finished", "渲染结束" },
        { "RenderTest", "Rendering result uploaded successfully", "渲染结果上传成功" },
        { "RenderTest", "Start Testing", "开始测试" },
        { "RenderTest", "Submission Failed", "提交失败" },
        { "RenderTest", "Test Again", "重新测试" },
        { "RenderTest", "Test failed", "测试失败" },
        { "RenderTest", "Testing", "正在测试" },
        { "RenderTest", "Testing...", "测试中..." },
        { "RenderTest", "The file of test project is modified. Please download it again.\t⚠",
            "测试项目被修改，请重新下载。\t⚠" },
        { "RenderTest", "The file of test project.7z is missing. Please download it again.\t⚠",
            "测试项目.7z文件丢失，请重新下载。\t⚠" },
        { "RenderTest", "The network is unstable. Please check the network settings",
            "网络状态不稳定，请检查网络设置" },
        { "RenderTest", "The remaining RAM is less than ", "剩余内存不足" },
        { "RenderTest",
            "The remaining disk meory is less than 550MB. Please release some space first.\t⚠",
            "剩余磁盘空间不足550MB，请在任意盘释放足够空间。\t⚠" },
        { "RenderTest", "The remaining video memory is less than", "剩余显存不足。" },
        { "RenderTest",
            "The test is carried out by opening a preset project and rendering an image, which "
            "will generate results within 10-20 minites",
            "我们将通过打开预设项目并渲染图片进行检测，计时后评分，预计时间10~20分钟" },
        { "RenderTest", "The test project file is corrupted. Please download it again.\t⚠",
            "测试项目文件破损，请重新下载。\t⚠" },
        { "RenderTest", "The unzip 7z.exe file is missing. Please download it again.\t⚠",
            "解压程序7z.exe 文件丢失，请重新下载。\t⚠" },
        { "RenderTest", "Unzip Failed", "解压失败" },
        { "RenderTest", "Unzipping...", "解压中..." },
        { "RenderTest", "Upgrade Vexa Render to version ", "升级Vexa渲染器至" },
        { "QObject", "warning", "提示" },
        { "QObject", "VexaBenchmark is already running", "VexaBenchmark正在运行中" },
    };
    for (const auto &row : table) {
        // Named by context and source, so a failure tells which text is wrong.
        QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(row.context, row.source)))
            << row.context << QString::fromUtf8(row.source) << QString::fromUtf8(row.chinese);
    }
}

void tst_rendertest::chineseTexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, chinese);

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/ch_tr.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // translate returns the source text when it finds no entry, so a missing translation fails the
    // comparison just as a wrong one does.
    const QString shown
        = QCoreApplication::translate(qPrintable(context), source.toUtf8().constData());
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(shown, chinese);
}

void tst_rendertest::windowSpeaksChinese()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/ch_tr.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A second window is needed because init made its own before the translator was installed.
    // This one is neither shown nor closed, so it can live on the stack despite WA_DeleteOnClose.
    RenderTest chineseWindow;
    // The texts were fetched while the window was being built, so they stay Chinese once the
    // translator is gone.
    QCoreApplication::removeTranslator(&translator);
    RenderTest *chinese = &chineseWindow;

    QCOMPARE(A::title(chinese), QStringLiteral("硬件测试"));
    QCOMPARE(A::content(chinese),
        QStringLiteral("我们将通过打开预设项目并渲染图片进行检测，计时后评分，预计时间10~20分钟"));
    QCOMPARE(A::startBtn(chinese)->text(), QStringLiteral("开始测试"));
    // The window title is the same in both languages.
    QCOMPARE(chinese->windowTitle(), QStringLiteral("VexaBenchmark"));
}

// Supplies main() with the QApplication that widgets need. The class is declared in a .cpp file,
// so moc's output has to be included after it for Q_OBJECT to link.
QTEST_MAIN(tst_rendertest)
#include "tst_rendertest.moc"
