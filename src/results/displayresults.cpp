/*
 * Shows the results of a run in a frameless window of fixed size and sends the result file to the
 * service. The constructor builds the styled cards once from the form's layouts; setDisplayWindow
 * then fills the labels for a run and ends in setSubmittedState, which dresses the bottom bar. The
 * `submitted` flag stored there decides what the bar's button does: open the result page, or hide
 * the window and ask for another submission. submitResults returns its outcome without touching
 * the window, but it stores `env`, from which openResultPage builds its address, so it has to run
 * before the page is opened.
 */
#include "results/displayresults.h"

#include "base/textcut.h"
#include "platform/boundedfile.h"
#include "platform/settings.h"
#include "results/durationtext.h"
#include "results/servicetransport.h"
#include "results/submission.h"
#include "ui_displayresults.h"
#include "widgets/closebuttonpicture.h"
#include "widgets/keyboardfocusframe.h"
#include "widgets/linebylinetext.h"
#include "widgets/plaintext.h"
#include "widgets/windowaccessible.h"

#include <glog/logging.h>

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPluginLoader>
#include <QUrl>

namespace {

const char *const cardSheet = "border-radius:4px;background-color:#22252a;";
const char *const submittedBarSheet = "border-radius:5px;background-color:#583c99;";
const char *const failedBarSheet = "border-radius:5px;background-color:#931529;";

QString barButtonSheet(const char *background)
{
    // The second "background" overrides the transparent one before it, as the later of two equal
    // declarations wins in a style sheet.
    return QStringLiteral("QPushButton {\ncolor: #dbd6ea;\nbackground: transparent;\nbackground:%1;"
                          "\nborder: none;\noutline: none;\nborder-radius:20px;\n}\n"
                          "QPushButton:hover{color:white;}")
        .arg(QLatin1String(background));
}

// The result file as the service gets it; a file too big to be a record is not one.
QString readRecord(const QString &path)
{
    const platform::BoundedRead read = platform::readBoundedFile(path, submission::maxRecordBytes);
    // A read that stopped at the size limit is refused like a failed one, so that the first part
    // of a file never passes for the whole record.
    if (!read.ok || read.cut)
        return QString();
    return textcut::utf8UpToNul(read.bytes);
}

// The network module, found in the library paths, which hold the program's folder.
ServiceTransport *loadTransport()
{
    QPluginLoader loader(QStringLiteral("vexa_transport"));
    // The cast gives null both when the library does not load and when its root object is not a
    // ServiceTransport. The object outlives the local loader, whose destructor does not unload the
    // library, and it belongs to the plugin, so callers must not delete it.
    auto *transport = qobject_cast<ServiceTransport *>(loader.instance());
    if (!transport)
        LOG(WARNING) << "The network module could not be loaded: "
                     << loader.errorString().toStdString();
    return transport;
}

} // namespace

displayResults::displayResults(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::displayResults)
{
    windowaccessible::announceWindows();
    ui->setupUi(this);
    plaintext::makeLabelsPlain(this);
    // A customised window that keeps system buttons gets its frame back: it has none of them.
    setWindowFlags((windowFlags() | Qt::FramelessWindowHint | Qt::CustomizeWindowHint)
        & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
            | Qt::WindowContextHelpButtonHint));

    // Freezes the window at the size that setupUi gave it; the fixed positions below count on that
    // size.
    setFixedSize(size());
    ui->closeBtn->setFixedSize(40, 32);
    new CloseButtonPicture(ui->closeBtn);
    new KeyboardFocusFrame(ui->closeBtn, 4);
    // A screen reader names each control by what it shows; the cross shows no text.
    ui->closeBtn->setAccessibleName(tr("Close"));
    ui->timer1->setFixedSize(16, 16);
    ui->timer2->setFixedSize(16, 16);
    ui->viewResultBtn->setFixedSize(121, 31);
    ui->viewResultBtn->move(480, 360);
    // The button lies on the bottom card: it spans 480 to 601 across and 360 to 391 down, within
    // the card's 80 to 611 and 350 to 401. Raising it keeps it visible and clickable whatever the
    // form's stacking order.
    ui->viewResultBtn->raise();
    new KeyboardFocusFrame(ui->viewResultBtn, 20);

    struct Card
    {
        QLabel *cube;
        QPoint position;
        QSize size;
        const char *sheet;
        QLayout *layout;
    };
    // The upper three cards stand 9 pixels apart (80 + 171 = 251, the next starts at 260). The
    // lower two share their outer edges, as 440 + 171 and 80 + 531 both give 611. A change to one
    // position or width has to keep these sums.
    const Card cards[] = {
        { ui->cube1, { 80, 100 }, { 171, 101 }, cardSheet, ui->VLTotalTime },
        { ui->cube2, { 260, 100 }, { 171, 101 }, cardSheet, ui->VLSeparateTime },
        { ui->cube3, { 440, 100 }, { 171, 101 }, cardSheet, ui->VLFPS },
        { ui->cube4, { 80, 210 }, { 531, 131 }, cardSheet, ui->VLHardwareInfo },
        { ui->cube5, { 80, 350 }, { 531, 51 }, submittedBarSheet, ui->HLFinish },
    };
    for (const Card &card : cards) {
        card.cube->setFixedSize(card.size);
        card.cube->move(card.position);
        card.cube->setStyleSheet(QLatin1String(card.sheet));
        // Taking the layout from its form container carries the layout's widgets along.
        card.cube->setLayout(card.layout);
        card.cube->show();
    }

    ui->congrats->setText(tr("Congratulations! The test results are as follows"));
    ui->LTotalTime->setText(tr("Total Time"));
    ui->LSeparateTime->setText(tr("Time for Each Item"));
    ui->LPicTime->setText(tr("2K Image"));
    ui->LVideoTime->setText(tr("1080p Video"));
    ui->LGPU->setText(tr("Graphics Card"));
    ui->LDriverVersion->setText(tr("Driver Version"));
    ui->LCPU->setText(tr("CPU"));
    ui->ThankYou->setText(tr("Thank you! Your submission has been received"));
    ui->viewResultBtn->setText(tr("View Details"));
    ui->LPravicy->setText(
        tr("*Information you provide will be kept confidential and\nwill be used only for "
           "statistical purposes"));
    new LineByLineText(ui->LPravicy);

    connect(ui->closeBtn, &QPushButton::clicked, this, &displayResults::onCloseBtnClicked);
    connect(ui->viewResultBtn, &QPushButton::clicked, this, &displayResults::onViewBtnClicked);
}

displayResults::~displayResults()
{
    delete ui;
}

void displayResults::setDisplayWindow(const RunRecord &run, bool submitted)
{
    // Keeps the whole run, including the values that the overload called next takes but does not
    // display.
    shown = run;
    setDisplayWindow(run.totalTime, run.picTime, run.videoTime, run.averageFPS, run.cid,
        run.installerVersion, run.gpuInfo.name, float(run.gpuInfo.vram), run.gpuInfo.driverVersion,
        run.cpuInfo, run.availableMemory, run.osInfo, submitted);
}

// The case identifier, the installer version, the available memory and the operating system
// are the run's, but not the window's to show.
void displayResults::setDisplayWindow(int totalTime, int picTime, int videoTime, double averageFPS,
    QString /*cid*/, QString /*installerVersion*/, QString gpuName, float vram,
    QString driverVersion, QString cpu, QString /*availableMemory*/, QString /*os*/, bool submitted)
{
    LOG(INFO) << "Setting display window...";
    setDurationText(totalTime, ui->totalTime);
    setDurationText(picTime, ui->picTime);
    setDurationText(videoTime, ui->videoTime);
    ui->FPS->setText(QString::number(averageFPS, 'f', 2));
    // The two-argument arg() replaces both places in one pass, so a "%2" inside a card's name
    // stays as it is. The 'g' format drops needless decimals: 8.0 is shown as "8".
    ui->GPU->setText(
        QStringLiteral("%1 %2 GB").arg(gpuName, QString::number(double(vram), 'g', 6)));
    ui->DriverVersion->setText(driverVersion);
    ui->CPU->setText(cpu);
    setSubmittedState(submitted);
    LOG(INFO) << "Setting display window finished";
}

void displayResults::setSubmittedState(bool submitted)
{
    // The flag and the bar's look change together, since onViewBtnClicked acts on the flag while
    // the user goes by the button's text.
    this->submitted = submitted;
    if (submitted) {
        ui->cube5->setStyleSheet(QLatin1String(submittedBarSheet));
        ui->viewResultBtn->setStyleSheet(barButtonSheet("#5d429c"));
        ui->ThankYou->setText(tr("Thank you! Your submission has been received"));
        ui->viewResultBtn->setText(tr("View Details"));
    } else {
        ui->cube5->setStyleSheet(QLatin1String(failedBarSheet));
        ui->viewResultBtn->setStyleSheet(barButtonSheet("#992336"));
        ui->ThankYou->setText(tr("The network is unstable. Please check the network settings"));
        ui->viewResultBtn->setText(tr("Submit Again"));
    }
}

void displayResults::setDurationText(int ms, QLabel *label)
{
    qDebug() << durationHours(ms);
    label->setText(durationText(ms));
}

bool displayResults::submitResults(QString env, QString resultFilePath)
{
    this->env = env;
    const QString body = readRecord(resultFilePath);
    LOG(INFO) << "request content: " << body.toStdString();

    ServiceTransport *transport = loadTransport();
    // The caller gets the same false here as for a submission that was not accepted.
    if (!transport)
        return false;
    // Carries the request out and the reply back: post() fills in the status and the reply that
    // are read right after it, so it has to return only when the exchange is over.
    ServiceExchange exchange;
    exchange.url = submission::submissionUrl(env);
    exchange.body = body.toUtf8();
    exchange.caFile = settings::serviceCaFile();
    if (!exchange.caFile.isEmpty()) {
        // Read here, through the platform layer: a named pipe in the file's place must not
        // hold the window for ever.
        const platform::BoundedRead ca
            = platform::readBoundedFile(exchange.caFile, submission::maxCaBytes);
        if (ca.ok && !ca.cut)
            exchange.caCertificates = ca.bytes;
        else
            LOG(WARNING) << "the CA file " << exchange.caFile.toStdString() << " is not read: "
                         << (ca.ok ? std::string("it is too big") : ca.why.toStdString());
    }
    exchange.proxy = settings::serviceProxy();
    exchange.noProxy = settings::noProxy();
    exchange.timeLimitMs = settings::serviceTimeoutMs();
    exchange.maxReplyBytes = submission::maxReplyBytes;
    transport->post(exchange);

    if (exchange.httpStatus > 0)
        LOG(INFO) << "HTTP status: " << exchange.httpStatus;
    else
        LOG(INFO) << "HTTP status: none";
    LOG(INFO) << "web response: " << textcut::utf8UpToNul(exchange.reply).toStdString();
    // The result is the verdict's alone. The status above is only logged, though judgeReply gets
    // it too, as part of the exchange.
    const submission::ReplyVerdict verdict = submission::judgeReply(exchange);
    if (!verdict.ignoredWhy.isEmpty())
        LOG(INFO) << "web response ignored: " << verdict.ignoredWhy.toStdString();
    return verdict.accepted;
}

void displayResults::openResultPage()
{
    // `env` is the value of the latest submitResults call. An empty address opens nothing.
    const QString url = submission::resultPageUrl(env);
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
}

void displayResults::onCloseBtnClicked()
{
    // The window is hidden, not destroyed, so its labels and `env` are still there when it is
    // shown again.
    hide();
}

void displayResults::onViewBtnClicked()
{
    qDebug() << "View Btn being clicked";
    if (submitted) {
        openResultPage();
        return;
    }
    qDebug() << "Hide window";
    // Hiding comes before the signal because directly connected slots run inside the emit: if one
    // of them shows this window again, a later hide() would undo it.
    hide();
    emit submitAgainRequested();
}

void displayResults::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes the window, and it goes no further; with a modifier held, it takes
    // the default path like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onCloseBtnClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void displayResults::mousePressEvent(QMouseEvent *event)
{
    // Press, move and release all go to the one titleBarDrag object, which links them into a
    // single drag, so the three handlers have to stay together. The base class gets each event
    // afterwards, for its default handling.
    titleBarDrag.press(this, ui->TitleBar, event);
    QWidget::mousePressEvent(event);
}

void displayResults::mouseReleaseEvent(QMouseEvent *event)
{
    titleBarDrag.release(event);
    QWidget::mouseReleaseEvent(event);
}

void displayResults::mouseMoveEvent(QMouseEvent *event)
{
    titleBarDrag.move(this, event);
    QWidget::mouseMoveEvent(event);
}
