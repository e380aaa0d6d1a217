#include "run/rendertest.h"

#include "base/standardoutput.h"
#include "platform/console.h"
#include "platform/executables.h"
#include "platform/processes.h"
#include "platform/termination.h"
#include "probe/displaysystemrelatedinfo.h"
#include "results/displayresults.h"
#include "ui_rendertest.h"
#include "widgets/closebuttonpicture.h"
#include "widgets/keyboardfocusframe.h"
#include "widgets/plaintext.h"
#include "widgets/windowaccessible.h"

#include <glog/logging.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

int runExitCode = 0;
// The one window once made; it is gone again when it has been closed.
QPointer<RenderTest> madeInstance;

QString &startedFolder()
{
    static QString folder;
    return folder;
}

} // namespace

RenderTest *RenderTest::instance()
{
    // The initialiser runs on the first call only. It sets madeInstance as well, so the
    // termination handler can tell whether there is a window without making one.
    static RenderTest *const window = madeInstance = new RenderTest;
    return window;
}

int RenderTest::exitCode()
{
    return runExitCode;
}

void RenderTest::setExitCode(int code)
{
    runExitCode = code;
}

void RenderTest::endOnTerminationRequests()
{
    platform::handleTerminationRequests([](int signal) {
        LOG(WARNING) << "asked by the system to end (signal " << signal
                     << "), ending as when the window is closed";
        const int code = 128 + signal;
        setExitCode(code);
        if (madeInstance) {
            madeInstance->sayInterrupted();
            madeInstance->onCloseBtnClicked();
        } else {
            displaysystemrelatedinfo::instance()->quitLoop();
            QCoreApplication::quit();
        }
        // The loops that the close ends return this, so that whoever started the program can
        // tell that it was stopped.
        QCoreApplication::exit(code);
    });
}

void RenderTest::setProgramFolder(const QString &folder)
{
    startedFolder() = folder;
}

RenderTest::RenderTest(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RenderTest)
{
    windowaccessible::announceWindows();
    ui->setupUi(this);
    plaintext::makeLabelsPlain(this);
    leaveCoverToCode();
    setWindowTitle(QStringLiteral("VexaBenchmark"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // One size only: a tiling window manager (sway, i3) then floats the window at that size
    // instead of stretching it over the screen with its layout in a corner.
    setFixedSize(size());
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);

    ui->Title->setText(tr("Hardware Test"));
    ui->Content->setText(tr("The test is carried out by opening a preset project and rendering an "
                            "image, which will generate results within 10-20 minites"));
    ui->startBtn->setText(tr("Start Testing"));
    // The buttons take focus from the keyboard only, and show it then.
    new KeyboardFocusFrame(ui->startBtn, 4);
    new CloseButtonPicture(ui->closeBtn);
    new KeyboardFocusFrame(ui->closeBtn, 4);
    // A screen reader names each control by what it shows; the cross shows no text.
    ui->closeBtn->setAccessibleName(tr("Close"));
    ui->progressBar->setAccessibleName(tr("Testing"));

    // A range of 0 to 0 turns the bar into a busy indicator whenever it is shown.
    ui->progressBar->hide();
    ui->progressBar->setValue(0);
    ui->progressBar->setMinimum(0);
    ui->progressBar->setMaximum(0);
    ui->Content->setWordWrap(true);

    connect(ui->startBtn, &QPushButton::clicked, this, &RenderTest::renderTestprocedure);
    connect(ui->closeBtn, &QPushButton::clicked, this, &RenderTest::onCloseBtnClicked);

    appDir = (startedFolder().isEmpty() ? QCoreApplication::applicationDirPath() : startedFolder())
        + QLatin1Char('/');
    LOG(INFO) << "app locates: " << appDir.toStdString()
              << "\nworking path: " << QDir::currentPath().toStdString();
}

RenderTest::~RenderTest()
{
    // A renderer left behind by an interrupted run must not outlive the benchmark.
    platform::killByImageNames({ platform::executableName(QStringLiteral("vexa_immerse.exe")),
        platform::executableName(QStringLiteral("vexa_launcher.exe")) });
    platform::freeConsole();
    delete ui;
}

void RenderTest::setRunOptions(bool silence, const QByteArray &outputPath)
{
    this->silence = silence;
    this->outputPath = QString::fromUtf8(outputPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void RenderTest::showStatus(QString title, QString content)
{
    // An empty argument leaves its label alone, whereas showContent sets whatever it gets and can
    // clear the text.
    if (!title.isEmpty())
        ui->Title->setText(title);
    if (!content.isEmpty())
        ui->Content->setText(content);
}

void RenderTest::showContent(QString content)
{
    ui->Content->setText(content);
}

void RenderTest::showTestAgain()
{
    ui->progressBar->hide();
    ui->startBtn->show();
    ui->startBtn->setText(tr("Test Again"));
}

bool RenderTest::failStage(const QString &title, const QString &reason)
{
    showStatus(title, reason);
    showTestAgain();
    return false;
}

void RenderTest::showRenderFinished()
{
    ui->Title->setText(tr("Render Finished"));
    ui->Content->setText(tr("Rendering result uploaded successfully"));
    showTestAgain();
}

QString RenderTest::statusText() const
{
    return ui->Title->text() + QStringLiteral(": ") + ui->Content->text();
}

bool RenderTest::renderTestprocedure()
{
    // Made only when a run shows its results: its style sheets' pictures would load Qt's image
    // plugins into a headless run, which never shows it.
    if (resultsWindow)
        resultsWindow->hide();
    ui->startBtn->hide();
    ui->progressBar->show();
    ui->Title->setText(tr("Testing"));
    standardoutput::write(reportStream(), QByteArrayLiteral("Vexa Benchmark running...\n\n"));

    if (checkRendererVersion() && checkSystemResources()) {
        prepareScene();
        return true;
    }
    waitInEventLoop(500);
    return false;
}

void RenderTest::onCloseBtnClicked()
{
    if (archiveCheckStop)
        archiveCheckStop->store(true);
    displaysystemrelatedinfo::instance()->quitLoop();
    close();
    QCoreApplication::quit();
}

void RenderTest::closeEvent(QCloseEvent *event)
{
    // The base class goes first, as acceptance is read from the event afterwards.
    QWidget::closeEvent(event);
    // Quit-on-close is off, so a close from outside (the taskbar, the window manager) would
    // otherwise leave the program running without a window.
    if (event->isAccepted())
        QCoreApplication::quit();
}

displayResults *RenderTest::results()
{
    // Connecting only on creation keeps one request from starting several uploads. As a child of
    // this window, the results window is deleted with it.
    if (!resultsWindow) {
        resultsWindow = new displayResults(this);
        connect(
            resultsWindow, &displayResults::submitAgainRequested, this, &RenderTest::uploadResults);
    }
    return resultsWindow;
}

void RenderTest::waitInEventLoop(int ms)
{
    // Other events are handled meanwhile, so callers must expect changed state afterwards.
    // Quitting the application ends this loop too, which can cut the wait short.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void RenderTest::keyPressEvent(QKeyEvent *event)
{
    const bool startKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space;
    if (startKey && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()
        && !ui->startBtn->isHidden() && ui->startBtn->isEnabled()) {
        ui->startBtn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A left press on an enabled button is taken by the button and does not arrive here, so it starts
// no drag.
void RenderTest::mousePressEvent(QMouseEvent *event)
{
    titleBarDrag.press(this, ui->TitleBar, event);
    QWidget::mousePressEvent(event);
}

void RenderTest::mouseReleaseEvent(QMouseEvent *event)
{
    titleBarDrag.release(event);
    QWidget::mouseReleaseEvent(event);
}

void RenderTest::mouseMoveEvent(QMouseEvent *event)
{
    titleBarDrag.move(this, event);
    QWidget::mouseMoveEvent(event);
}
