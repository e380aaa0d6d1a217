/*
 * Drives the results window through Qt Test, both on its own and as opened by the benchmark
 * window, and compares what it shows and does with fixed expectations. Rows from a _data()
 * function feed the test function of the same name, which fetches them by column name. The access
 * helpers let a test plant a run record or an environment name inside a window and read back what
 * arrived. initTestCase() prepares what the tests share: fonts, the loaded Chinese translation,
 * the https handler and the web host variables. After each row cleanup() takes the translation out
 * again and empties the list of opened addresses.
 */
#include "displayresultsaccess.h"
#include "rendertestaccess.h"
#include "results/displayresults.h"
#include "run/rendertest.h"
#include "testsupport.h"
#include "ui_displayresults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

// Receives what the window hands to the desktop's browser.
class BrowserProbe : public QObject
{
    Q_OBJECT

public:
    // Addresses in the order they arrived; cleanup() empties the list, so a test sees just those
    // of its own row.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by the name "open" given in initTestCase(), so it has to stay a
    // slot that takes one QUrl, and renaming it means changing that string too.
    void open(const QUrl &url) { opened.append(url); }
};

// A named pipe that nobody writes: whoever opens it to read waits until a writer comes. After
// the grace time given, a writer comes and goes at once, so that a reader caught in it sees the
// end of the file and the test goes on to say what went wrong instead of hanging.
class UnwrittenPipe
{
public:
    // Makes the pipe and starts the thread that later frees a stuck reader. The parameter hides
    // the member of the same name, hence this->path in the body and in the thread.
    UnwrittenPipe(const QString &path, std::chrono::milliseconds grace)
        : path(QFile::encodeName(path))
    {
        // mkfifo fails if the path already exists or cannot be written; the test reads the outcome
        // from made, because a constructor has no return value to report it with.
        made = ::mkfifo(this->path.constData(), 0600) == 0;
        // The thread uses this, so the object must not move or go away while it runs; the
        // destructor joins it.
        releaser = std::thread([this, grace] {
            const auto end = std::chrono::steady_clock::now() + grace;
            // Sleeping in steps of 10 ms lets the destructor end the wait early instead of sitting
            // out the whole grace time.
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Repeats until the end of the test, since a reader may open the pipe more than once
            // or only after the grace time.
            while (!done) {
                // Without O_NONBLOCK this open would itself wait for a reader, and the destructor
                // would then hang in join(). With it, the open fails at once while nobody reads,
                // and succeeds when a reader is waiting.
                const int writer = ::open(this->path.constData(), O_WRONLY | O_NONBLOCK);
                // The successful open wakes the reader; closing without writing a byte gives it
                // the end of the file.
                if (writer >= 0)
                    ::close(writer);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~UnwrittenPipe()
    {
        // Must be set before join(), because both loops of the thread run until they see it.
        done = true;
        releaser.join();
    }

    // Whether the pipe exists. It is written before the thread starts and not changed afterwards.
    bool made = false;

private:
    const QByteArray path;
    // Atomic because the test's thread sets it while the releaser thread polls it.
    std::atomic<bool> done { false };
    std::thread releaser;
};

// Notes when a window is hidden and shown.
class ShowHideLog : public QObject
{
public:
    // Kept in order of arrival, so a test can tell a hide followed by a show from the reverse.
    QList<QEvent::Type> events;

protected:
    // Sees the events of whatever object it is installed on, before that object does.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Show)
            events.append(event->type());
        // False passes the event on; true would swallow it and the watched window would miss its
        // own show or hide.
        return false;
    }
};

// Qt Test runs the private slots in the order declared here, and calls a slot ending in _data
// before the test it belongs to. A new test has to be declared under private slots to be run at
// all.
class tst_displayresults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void cardsTakeOverTheirLayouts();
    void fillsTheWindow_data();
    void fillsTheWindow();
    void bottomBarStates_data();
    void bottomBarStates();
    void viewDetailsOpensTheResultPage_data();
    void viewDetailsOpensTheResultPage();
    void theRunReachesTheResultsWindow();
    void submitAgainUploadsThroughTheBenchmarkWindow_data();
    void submitAgainUploadsThroughTheBenchmarkWindow();
    void dragsOnlyByTheTitleStrip_data();
    void dragsOnlyByTheTitleStrip();
    void closeButtonHides();
    void markupShowsAsWritten_data();
    void markupShowsAsWritten();
    void keysThatClose_data();
    void keysThatClose();
    void resultsStandOverTheBenchmarkWindow();
    void keyboardFocusIsShown_data();
    void keyboardFocusIsShown();

private:
    // Switches the Chinese translation on or off and tells whether the wanted state was reached,
    // so that a test can wrap the call in QVERIFY.
    bool useChinese(bool chinese);

    QTranslator chinese;
    // Remembers whether the translator is installed, so that repeated calls neither install it
    // twice nor remove it when it is not there.
    bool chineseInstalled = false;
    BrowserProbe browser;
};

// Runs once, before the first test.
void tst_displayresults::initTestCase()
{
    testsupport::useProgramFonts();
    // Loading does not install: the program stays English until useChinese(true) is called.
    QVERIFY(chinese.load(QStringLiteral(":/ch_tr.qm")));
    // From here on https addresses go to the probe and no real browser starts. Other schemes are
    // not redirected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    // Three different made-up hosts, so that the address opened shows which variable was chosen;
    // viewDetailsOpensTheResultPage_data() expects these values and has to change with them.
    qputenv("VEXA_WEB_HOST_TEST", "www.test.example");
    qputenv("VEXA_WEB_HOST_CN", "www.cn.example");
    qputenv("VEXA_WEB_HOST_USA", "www.usa.example:8443");
}

// Runs after every data row, also after a failed one, so a row that stopped halfway in Chinese
// does not pass its language on.
void tst_displayresults::cleanup()
{
    useChinese(false);
    browser.opened.clear();
}

bool tst_displayresults::useChinese(bool on)
{
    // Both calls report success as true, so the flag follows what really happened: if installing
    // fails it stays false, and the comparison at the end returns false for on == true.
    if (on && !chineseInstalled)
        chineseInstalled = QCoreApplication::installTranslator(&chinese);
    else if (!on && chineseInstalled)
        chineseInstalled = !QCoreApplication::removeTranslator(&chinese);
    return chineseInstalled == on;
}

// Checks that each card label has taken over a layout and its widgets from the container that held
// them, and that the containers are left empty.
void tst_displayresults::cardsTakeOverTheirLayouts()
{
    displayResults window;
    Ui::displayResults *ui = DisplayResultsAccess::ui(window);
    QCOMPARE(window.objectName(), QString("displayResults"));
    QCOMPARE(window.windowTitle(), QString("VexaBenchmark Results"));
    QCOMPARE(window.size(), QSize(700, 465));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);

    // One row per card: the label, its expected place, the layout it should own, one widget out of
    // that layout, and the container that should have lost it.
    const struct
    {
        QLabel *cube;
        QRect geometry;
        QLayout *layout;
        QWidget *member;
        QWidget *emptied;
    } cards[] = {
        { ui->cube1, { 80, 100, 171, 101 }, ui->VLTotalTime, ui->totalTime,
            ui->verticalLayoutWidget_2 },
        { ui->cube2, { 260, 100, 171, 101 }, ui->VLSeparateTime, ui->videoTime,
            ui->verticalLayoutWidget_3 },
        { ui->cube3, { 440, 100, 171, 101 }, ui->VLFPS, ui->FPS, ui->verticalLayoutWidget_4 },
        { ui->cube4, { 80, 210, 531, 131 }, ui->VLHardwareInfo, ui->CPU, ui->verticalLayoutWidget },
        { ui->cube5, { 80, 350, 531, 51 }, ui->HLFinish, ui->ThankYou, ui->layoutWidget },
    };
    // isVisible() is true for a child only once its window is shown, so this has to come before
    // the loop.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const auto &card : cards) {
        QCOMPARE(card.cube->geometry(), card.geometry);
        QCOMPARE(card.cube->layout(), card.layout);
        // A layout set on a widget makes that widget the parent of the widgets it manages; one
        // member stands for the rest of its layout.
        QCOMPARE(card.member->parentWidget(), card.cube);
        QVERIFY(card.cube->isVisible());
        QVERIFY(!card.emptied->layout());
        // Layouts are children too, so this finds a forgotten layout as well as a forgotten
        // widget.
        QVERIFY(card.emptied->children().isEmpty());
    }
    // The button lies over the bottom bar, not under it.
    QCOMPARE(ui->viewResultBtn->geometry(), QRect(480, 360, 121, 31));
    // childAt() returns the topmost child at a point. (540, 375) is the middle of the button, 480
    // + 60 and 360 + 15, and also lies inside cube5, which spans x 80 to 610 and y 350 to 400. If
    // the card were on top, the card or something in it would be returned.
    QCOMPARE(window.childAt(540, 375), ui->viewResultBtn);
    QCOMPARE(ui->closeBtn->size(), QSize(40, 32));
    QCOMPARE(ui->timer1->size(), QSize(16, 16));
    // Focus from the keyboard only.
    QCOMPARE(ui->viewResultBtn->focusPolicy(), Qt::TabFocus);
}

// Times are in milliseconds and expected as whole seconds rounded to the nearest, with an hour
// part only from one hour up.
void tst_displayresults::fillsTheWindow_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pic");
    QTest::addColumn<int>("video");
    QTest::addColumn<double>("fps");
    QTest::addColumn<QString>("gpuName");
    QTest::addColumn<float>("vram");
    QTest::addColumn<QStringList>("expected"); // total, pic, video, FPS, GPU

    // 3599500 ms lies exactly between 3599 s and 3600 s and rounds up, which also brings in the
    // hour part. In the same way 59499 gives 59 s and 59500 gives 60 s, written 01:00.
    QTest::newRow("one hour less 500 ms rounds up to the hour")
        << 3600000 - 500 << 59499 << 59500 << 29.5 << "Test GPU" << 8.0f
        << QStringList { "01:00:00", "00:59", "01:00", "29.50", "Test GPU 8 GB" };
    // One millisecond less: 3599499 ms rounds down to 3599 s, which is 59:59 without an hour part.
    QTest::newRow("one hour less 501 ms stays under it")
        << 3600000 - 501 << 0 << 3600000 - 501 << 60.0 << "Test GPU" << 8.0f
        << QStringList { "59:59", "00:00", "59:59", "60.00", "Test GPU 8 GB" };
    // 161000 ms is 2 * 60 + 41 seconds. The space between name and memory stays even when the name
    // is empty.
    QTest::newRow("no card name leaves a leading space")
        << 161000 << 61000 << 100000 << 0.0 << "" << 8.0f
        << QStringList { "02:41", "01:01", "01:40", "0.00", " 8 GB" };
    // The rate is rounded to two decimals, 123.456 to 123.46. The memory size keeps its fraction,
    // 7.5, while a whole 8.0 is written as 8.
    QTest::newRow("memory with a fraction and a long name")
        << 0 << 0 << 0 << 123.456 << "显卡 RTX 4090" << 7.5f
        << QStringList { "00:00", "00:00", "00:00", "123.46", "显卡 RTX 4090 7.5 GB" };
}

// Only the values that need formatting vary by row; driver and processor are fixed and must come
// out unchanged.
void tst_displayresults::fillsTheWindow()
{
    QFETCH(int, total);
    QFETCH(int, pic);
    QFETCH(int, video);
    QFETCH(double, fps);
    QFETCH(QString, gpuName);
    QFETCH(float, vram);
    QFETCH(QStringList, expected);

    displayResults window;
    window.setDisplayWindow(total, pic, video, fps, "cid-1", "2.9.0.1", gpuName, vram, "551.23",
        "Test CPU", "12", "Windows 11", true);
    Ui::displayResults *ui = DisplayResultsAccess::ui(window);
    QCOMPARE(ui->totalTime->text(), expected.at(0));
    QCOMPARE(ui->picTime->text(), expected.at(1));
    QCOMPARE(ui->videoTime->text(), expected.at(2));
    QCOMPARE(ui->FPS->text(), expected.at(3));
    QCOMPARE(ui->GPU->text(), expected.at(4));
    QCOMPARE(ui->DriverVersion->text(), QString("551.23"));
    QCOMPARE(ui->CPU->text(), QString("Test CPU"));
}

// Each language is paired with each outcome. The colours depend on the outcome alone, the
// congratulation on the language alone, and the other two texts on both.
void tst_displayresults::bottomBarStates_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("submitted");
    QTest::addColumn<QString>("barColour");
    QTest::addColumn<QString>("buttonColour");
    QTest::addColumn<QString>("thanks");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("congrats");

    QTest::newRow("submitted, English") << false << true << "#583c99"
                                        << "#5d429c"
                                        << "Thank you! Your submission has been received"
                                        << "View Details"
                                        << "Congratulations! The test results are as follows";
    QTest::newRow("not submitted, English")
        << false << false << "#931529"
        << "#992336"
        << "The network is unstable. Please check the network settings"
        << "Submit Again"
        << "Congratulations! The test results are as follows";
    QTest::newRow("submitted, Chinese") << true << true << "#583c99"
                                        << "#5d429c"
                                        << "提交成功，感谢参与"
                                        << "查看详情"
                                        << "恭喜！测试结果如下";
    QTest::newRow("not submitted, Chinese") << true << false << "#931529"
                                            << "#992336"
                                            << "网络状态不稳定，请检查网络设置"
                                            << "重新上传"
                                            << "恭喜！测试结果如下";
}

void tst_displayresults::bottomBarStates()
{
    QFETCH(bool, chinese);
    QFETCH(bool, submitted);
    QFETCH(QString, barColour);
    QFETCH(QString, buttonColour);
    QFETCH(QString, thanks);
    QFETCH(QString, button);
    QFETCH(QString, congrats);

    // The language is set before the window is built, so that texts looked up during construction
    // and those looked up by setDisplayWindow() are in the same language.
    QVERIFY(useChinese(chinese));
    displayResults window;
    // The state follows the last call, not the first.
    window.setDisplayWindow(161000, 61000, 100000, 29.5, "", "", "Test GPU", 8.0f, "551.23",
        "Test CPU", "", "", !submitted);
    // The same values as in the call before except for the last argument, so a colour or text left
    // over from the opposite state would show up below.
    window.setDisplayWindow(161000, 61000, 100000, 29.5, "", "", "Test GPU", 8.0f, "551.23",
        "Test CPU", "", "", submitted);
    Ui::displayResults *ui = DisplayResultsAccess::ui(window);
    QCOMPARE(ui->cube5->styleSheet(), "border-radius:5px;background-color:" + barColour + ";");
    // The button's style sheet holds more than the colour and the radius, so it is searched for
    // both and not compared as a whole.
    QVERIFY(ui->viewResultBtn->styleSheet().contains("background:" + buttonColour));
    QVERIFY(ui->viewResultBtn->styleSheet().contains("border-radius:20px"));
    QCOMPARE(ui->ThankYou->text(), thanks);
    QCOMPARE(ui->viewResultBtn->text(), button);
    QCOMPARE(ui->congrats->text(), congrats);
    // This caption is the same in both languages.
    QCOMPARE(ui->label->text(), QString("FPS"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The picture's name is made from the row, for example results-failed-zh.
    testsupport::screenshot(window,
        QStringLiteral("results-%1-%2")
            .arg(submitted ? "submitted" : "failed", chinese ? "zh" : "en"));
}

// The env text picks the host. An empty page stands for a click that must open nothing.
void tst_displayresults::viewDetailsOpensTheResultPage_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("page");
    QTest::newRow("PRE-cn: pre found first, test site") << "PRE-cn"
                                                        << "https://www.test.example/result";
    QTest::newRow("Test") << "Test"
                          << "https://www.test.example/result";
    // The port is part of the host variable and has to survive into the address.
    QTest::newRow("usa with a port") << "usa"
                                     << "https://www.usa.example:8443/result";
    QTest::newRow("prod opens nothing") << "prod"
                                        << "";
}

void tst_displayresults::viewDetailsOpensTheResultPage()
{
    QFETCH(QString, env);
    QFETCH(QString, page);

    displayResults window;
    // Written straight into the window through the reference that env() returns, before the click
    // that uses it.
    DisplayResultsAccess::env(window) = env;
    // The last argument puts the button in its View Details state; with false the same button
    // would submit again.
    window.setDisplayWindow(0, 0, 0, 0.0, "", "", "", 0.0f, "", "", "", "", true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(DisplayResultsAccess::ui(window)->viewResultBtn, Qt::LeftButton);
    // Comparing the whole list also catches an address opened twice, or one opened when none
    // should be.
    QCOMPARE(browser.opened, page.isEmpty() ? QList<QUrl>() : QList<QUrl> { QUrl(page) });
    QVERIFY(window.isVisible());
}

// Every value of the run arrives where it belongs: no two of them may trade places.
void tst_displayresults::theRunReachesTheResultsWindow()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    RenderTest benchmark;
    // A reference to the benchmark window's own record: the assignments below are the run that
    // showResults() hands over.
    RunRecord &run = RenderTestAccess::runRecord(&benchmark);
    // Every field gets a value of its own, so that two arguments swapped on the way to the results
    // window cannot go unnoticed. The total is also the sum of the two parts, 61000 + 100000.
    run.totalTime = 161000;
    run.picTime = 61000;
    run.videoTime = 100000;
    run.averageFPS = 29.5;
    run.cid = QStringLiteral("cid-7");
    run.installerVersion = QStringLiteral("2.9.1.0204");
    run.gpuInfo.name = QStringLiteral("Test GPU");
    run.gpuInfo.vram = 12;
    run.gpuInfo.driverVersion = QStringLiteral("551.23");
    run.cpuInfo = QStringLiteral("Test CPU");
    // Total and available memory differ on purpose: the results window must receive the 21, and a
    // 32 there would mean that the wrong one was passed on.
    run.totalMemory = QStringLiteral("32");
    run.availableMemory = QStringLiteral("21");
    run.osInfo = QStringLiteral("Test OS");
    benchmark.showResults(true);

    displayResults *results = RenderTestAccess::resultsWindow(&benchmark);
    QVERIFY(results && results->isVisible());
    // What the results window keeps of the run, read separately from its labels because some
    // values, such as cid, are not checked through a label.
    const RunRecord shown = DisplayResultsAccess::shown(*results);
    QCOMPARE(shown.totalTime, 161000);
    QCOMPARE(shown.picTime, 61000);
    QCOMPARE(shown.videoTime, 100000);
    QCOMPARE(shown.averageFPS, 29.5);
    QCOMPARE(shown.cid, QString("cid-7"));
    QCOMPARE(shown.installerVersion, QString("2.9.1.0204"));
    QCOMPARE(shown.gpuInfo.name, QString("Test GPU"));
    QCOMPARE(shown.gpuInfo.vram, 12);
    QCOMPARE(shown.gpuInfo.driverVersion, QString("551.23"));
    QCOMPARE(shown.cpuInfo, QString("Test CPU"));
    QCOMPARE(shown.availableMemory, QString("21"));
    QCOMPARE(shown.osInfo, QString("Test OS"));

    Ui::displayResults *ui = DisplayResultsAccess::ui(*results);
    // The labels are checked too, since a value may be stored correctly and still be written to
    // the wrong label.
    QCOMPARE(ui->totalTime->text(), QString("02:41"));
    QCOMPARE(ui->picTime->text(), QString("01:01"));
    QCOMPARE(ui->videoTime->text(), QString("01:40"));
    QCOMPARE(ui->GPU->text(), QString("Test GPU 12 GB"));
    QCOMPARE(ui->viewResultBtn->text(), QString("View Details"));
}

// The failed state is expected both before and after the click, so one button text per language is
// enough.
void tst_displayresults::submitAgainUploadsThroughTheBenchmarkWindow_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << false << "Submit Again"
                             << "Submission Failed";
    QTest::newRow("Chinese") << true << "重新上传"
                             << "提交失败";
}

// A word that names no service makes the second submission fail at once, without a network;
// the window goes away, the benchmark window uploads, and both show the outcome again.
void tst_displayresults::submitAgainUploadsThroughTheBenchmarkWindow()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(bool, chinese);
    QFETCH(QString, button);
    QFETCH(QString, title);

    // Comes first because the button and title texts expected below are in the row's language.
    QVERIFY(useChinese(chinese));
    QTemporaryDir install;
    // Gives the install folder a results file holding an empty JSON object.
    QVERIFY(testsupport::writeFile(install.filePath("VexaBenchmarkResults.json"), "{\n}\n"));
    RenderTest benchmark;
    RenderTestAccess::installPath(&benchmark) = install.path();
    // Has to be set before the click, since it is what makes the upload fail without reaching for
    // a network.
    RenderTestAccess::env(&benchmark) = QStringLiteral("production");
    RunRecord &run = RenderTestAccess::runRecord(&benchmark);
    run.totalTime = 161000;
    run.picTime = 61000;
    run.videoTime = 100000;
    run.averageFPS = 29.5;
    run.gpuInfo.name = QStringLiteral("Test GPU");
    run.gpuInfo.vram = 8;
    // The benchmark window is shown as well, as it is the one that performs the second submission.
    benchmark.show();
    benchmark.showResults(false);
    displayResults *results = RenderTestAccess::resultsWindow(&benchmark);
    QVERIFY(results);
    QVERIFY(QTest::qWaitForWindowExposed(results));
    Ui::displayResults *ui = DisplayResultsAccess::ui(*results);
    QCOMPARE(ui->viewResultBtn->text(), button);
    QCOMPARE(ui->totalTime->text(), QString("02:41"));

    ShowHideLog visibility;
    // Installed only after the first show, so the log holds nothing but what the click causes.
    results->installEventFilter(&visibility);
    // Emptied so that the title found at the end can only come from the second submission, not
    // from an earlier one.
    RenderTestAccess::form(&benchmark).Title->setText(QString());
    // mouseClick() returns after the button's handler has run. The checks below do not wait, so
    // hiding, uploading and showing again must all be finished by then.
    QTest::mouseClick(ui->viewResultBtn, Qt::LeftButton);

    QCOMPARE(visibility.events, (QList<QEvent::Type> { QEvent::Hide, QEvent::Show }));
    QVERIFY(results->isVisible());
    QCOMPARE(ui->viewResultBtn->text(), button);
    // The run's values have to survive the second submission.
    QCOMPARE(ui->totalTime->text(), QString("02:41"));
    QCOMPARE(RenderTestAccess::form(&benchmark).Title->text(), title);
    // In the failed state the button uploads and must not open the result page as well.
    QVERIFY(browser.opened.isEmpty());
}

// The button is stored as int, because a plain int column needs no registration of the enum, and
// is cast back in the test.
void tst_displayresults::dragsOnlyByTheTitleStrip_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left button in the title strip")
        << QPoint(300, 10) << int(Qt::LeftButton) << true;
    QTest::newRow("left button on a card") << QPoint(300, 150) << int(Qt::LeftButton) << false;
    // With the row at y = 10 this brackets the edge of the strip: 10 is inside it, 32 is already
    // outside.
    QTest::newRow("just below the strip") << QPoint(300, 32) << int(Qt::LeftButton) << false;
    QTest::newRow("right button in the title strip")
        << QPoint(300, 10) << int(Qt::RightButton) << false;
}

// The press goes to the window system's window, which hands it to the widget under the cursor
// (the title strip) first, as a user's press does.
void tst_displayresults::dragsOnlyByTheTitleStrip()
{
    QFETCH(QPoint, press);
    QFETCH(int, button);
    QFETCH(bool, moves);

    displayResults window;
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The native window exists only once the widget has been shown, so this cannot be fetched
    // earlier.
    QWindow *handle = window.windowHandle();
    // Read back and not assumed to be (100, 100), since a window manager may place the window
    // elsewhere.
    const QPoint start = window.pos();
    const QPoint grip = window.mapToGlobal(press);
    // Where the cursor is, in the window's own coordinates wherever the window has gone.
    const auto at = [&](const QPoint &offset) { return window.mapFromGlobal(grip + offset); };
    const Qt::MouseButton which = Qt::MouseButton(button);
    QTest::mousePress(handle, which, Qt::NoModifier, press);
    // Events carry window coordinates, and those shift as the window follows the cursor. With the
    // window at (100, 100) and the press at (300, 10) the grip is (400, 110) on the screen. After
    // this move the window is at (130, 120), so the next cursor position, (445, 105) on the
    // screen, is (315, -15) in the window.
    QTest::mouseMove(handle, at(QPoint(30, 20)));
    QTest::mouseMove(handle, at(QPoint(45, -5)));
    QTest::mouseRelease(handle, which, Qt::NoModifier, at(QPoint(45, -5)));
    // A move after the release must change nothing: the window stays at offset (45, -5) and does
    // not go to (90, 90).
    QTest::mouseMove(handle, at(QPoint(90, 90)));
    QCOMPARE(window.pos(), moves ? start + QPoint(45, -5) : start);
}

// Checks the mouse's way of closing; keysThatClose() checks the keyboard's.
void tst_displayresults::closeButtonHides()
{
    displayResults window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(DisplayResultsAccess::ui(window)->closeBtn, Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

// The word picks which label receives the hostile text; three rows use the results window and one
// the benchmark window.
void tst_displayresults::markupShowsAsWritten_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("card name in the results window") << "gpu";
    QTest::newRow("driver version in the results window") << "driver";
    QTest::newRow("processor in the results window") << "cpu";
    QTest::newRow("a message of the benchmark window") << "status";
}

// Text from outside the program that begins like markup (a card name from a renderer folder's
// dxdiag report, a processor name from the store) is shown as written. Read as rich text, its
// picture would be loaded from the named pipe on the GUI thread, and the window would hang.
void tst_displayresults::markupShowsAsWritten()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(QString, where);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Serves twice: the pipe frees a stuck reader after this time, and drawing the window has to
    // take less than this to pass.
    const std::chrono::milliseconds grace(5000);
    UnwrittenPipe pipe(dir.filePath(QStringLiteral("fifo")), grace);
    // Without a pipe nothing could block, and the test would pass without having tried anything.
    QVERIFY(pipe.made);
    const QString text
        = QStringLiteral("<img src=\"%1\"> Evil GPU").arg(dir.filePath(QStringLiteral("fifo")));

    // Both windows are built for every row, but only the one that the row names is shown.
    RenderTest benchmark;
    displayResults results;
    QWidget *window = &results;
    QLabel *label = nullptr;
    Ui::displayResults *ui = DisplayResultsAccess::ui(results);
    if (where == QLatin1String("status")) {
        window = &benchmark;
        benchmark.showStatus(QStringLiteral("Test failed"), text);
        label = RenderTestParts::widget<QLabel>(&benchmark, "Content");
    } else {
        // The text goes into exactly one of the three fields, and the other two keep harmless
        // values.
        results.setDisplayWindow(161000, 61000, 100000, 29.5, "cid-1", "2.9.0.1",
            where == QLatin1String("gpu") ? text : QStringLiteral("Test GPU"), 8.0f,
            where == QLatin1String("driver") ? text : QStringLiteral("551.23"),
            where == QLatin1String("cpu") ? text : QStringLiteral("Test CPU"), "12", "Linux", true);
        label = where == QLatin1String("gpu")  ? ui->GPU
            : where == QLatin1String("driver") ? ui->DriverVersion
                                               : ui->CPU;
    }
    QElapsedTimer shown;
    // Started right before the window is shown, so that building the windows does not count
    // towards the limit.
    shown.start();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // grab() draws the window within this call, so a picture in the text would have to be loaded
    // before it returns.
    const QImage drawn = window->grab().toImage();
    QVERIFY2(shown.elapsed() < grace.count(), "the window waited for the named pipe");
    QVERIFY(!drawn.isNull());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // Start and end are checked separately because the window may add to the text: the card name
    // is followed by its memory size.
    QVERIFY(label->text().startsWith(QStringLiteral("<img src=")));
    QVERIFY(label->text().contains(QStringLiteral("\"> Evil GPU")));
}

// Only a plain Escape may close the window. Return and Space are listed because they press a
// focused button, and the first button is the close button.
void tst_displayresults::keysThatClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+Escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
}

// The keyboard closes the window as its close button does, while no button shows the focus.
void tst_displayresults::keysThatClose()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    displayResults window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Keyboard focus is settled only when the window is active; asking for the focus widget
    // earlier might give none.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The window's activation may hand its first button an unseen focus, which presses nothing.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(window.isVisible(), !closes);
    // The close button's name for screen readers.
    QCOMPARE(DisplayResultsAccess::ui(window)->closeBtn->accessibleName(), QStringLiteral("Close"));
}

// The benchmark window stays on top of other windows: the results window is its dialog, transient
// for it, in the same layer and over its middle, so that nothing of it lies under the benchmark
// window; both have one size, which tiling window managers float instead of stretching.
void tst_displayresults::resultsStandOverTheBenchmarkWindow()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    RenderTest benchmark;
    // A place away from the screen's corner, so that the larger results window has room to be
    // centred over this one.
    benchmark.move(60, 50);
    benchmark.show();
    QVERIFY(QTest::qWaitForWindowExposed(&benchmark));
    benchmark.showResults(false);
    displayResults *results = RenderTestAccess::resultsWindow(&benchmark);
    QVERIFY(results && results->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(results));

    QCOMPARE(results->windowType(), Qt::Dialog);
    QVERIFY(results->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(results->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Stops the test here if there is no native window, since the next line goes through the
    // pointer.
    QVERIFY(results->windowHandle());
    QCOMPARE(results->windowHandle()->transientParent(), benchmark.windowHandle());
    // The results window is 34 wider and 36 higher (700 to 666, 465 to 429), so centred it reaches
    // 17 pixels past each side and 18 past top and bottom. For a benchmark window at (60, 50) that
    // puts it at (43, 32). One pixel is allowed for the rounding of whole-number centres.
    const QPoint offCentre = results->geometry().center() - benchmark.geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 1,
        qPrintable(QStringLiteral("%1, %2 off the middle").arg(offCentre.x()).arg(offCentre.y())));

    // Smallest, largest and current size being equal is what makes a window's size fixed.
    for (QWidget *window :
        { static_cast<QWidget *>(&benchmark), static_cast<QWidget *>(results) }) {
        QCOMPARE(window->minimumSize(), window->size());
        QCOMPARE(window->maximumSize(), window->size());
    }
    QCOMPARE(benchmark.size(), QSize(666, 429));
    QCOMPARE(results->size(), QSize(700, 465));
}

void tst_displayresults::keyboardFocusIsShown_data()
{
    QTest::addColumn<bool>("benchmarkWindow");
    // The buttons in the order Tab visits them.
    QTest::addColumn<QStringList>("buttons");

    // The two windows start at different ends: here the close button comes last, in the results
    // window it comes first.
    QTest::newRow("benchmark window") << true << QStringList { "startBtn", "closeBtn" };
    QTest::newRow("results window") << false << QStringList { "closeBtn", "viewResultBtn" };
}

// Tab and Shift+Tab draw a frame on the button they reach, and only there; the focus that a
// window's activation hands its first button draws nothing; a click gives no button the focus.
// With the frame shown, Return presses the button.
void tst_displayresults::keyboardFocusIsShown()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(bool, benchmarkWindow);
    QFETCH(QStringList, buttons);
    RenderTest benchmark;
    displayResults alone;
    QWidget *window = benchmarkWindow ? static_cast<QWidget *>(&benchmark) : &alone;
    // Taken before the window is shown, when no button can have the focus; every later picture is
    // compared with this one.
    const QImage before = window->grab().toImage();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The window is active now and may have given a button the focus; the picture must still be
    // the same, pixel for pixel.
    QCOMPARE(window->grab().toImage(), before);

    QList<QPushButton *> order;
    for (const QString &name : buttons) {
        auto *button = window->findChild<QPushButton *>(name);
        QVERIFY(button);
        // TabFocus leaves out focus by click, which is how a click comes to leave the frame
        // undrawn.
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        order.append(button);
    }
    const auto key = [window](Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Looked up anew at each key, because the key before may have moved the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, pressed, modifiers);
    };
    // Which pixels differ from the unfocused window, inside and outside the button's rectangle.
    const auto framedOnly = [&](QPushButton *button) {
        const QImage now = window->grab().toImage();
        // The button's own rectangle is relative to its parent; mapTo() puts it in the coordinates
        // of the grabbed picture.
        const QRect place(button->mapTo(window, QPoint(0, 0)), button->size());
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < now.height(); ++y) {
            for (int x = 0; x < now.width(); ++x) {
                if (now.pixel(x, y) != before.pixel(x, y))
                    ++(place.contains(x, y) ? inside : outside);
            }
        }
        // Something must have changed on the button, nothing anywhere else, and the button must
        // really hold the focus. The second condition also proves that the frame has left the
        // button visited before.
        return inside > 0 && outside == 0 && QApplication::focusWidget() == button;
    };

    // The first Tab has to show the frame on the first button, even if activation had already
    // given that button the unseen focus.
    key(Qt::Key_Tab);
    QVERIFY2(framedOnly(order.at(0)), "the first Tab frames the first button");
    key(Qt::Key_Tab);
    QVERIFY2(framedOnly(order.at(1)), "Tab moves the frame to the next button");
    // Keyboards send Shift+Tab as Backtab with Shift held, so both are given.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY2(framedOnly(order.at(0)), "Shift+Tab moves it back");

    // Left out for the benchmark window, whose first button is startBtn: Return would press that
    // one.
    if (!benchmarkWindow) {
        // On the cross, Return presses it: the window closes.
        QCOMPARE(QApplication::focusWidget(), order.at(0));
        key(Qt::Key_Return);
        QVERIFY(!alone.isVisible());
    }
}

// Creates the QApplication and runs the slots. The moc file has to be included below because
// classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(tst_displayresults)
#include "tst_displayresults.moc"
