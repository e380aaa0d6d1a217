#include "displayresults.h"

#include "durationtext.h"
#include "rendertest.h"
#include "settings.h"
#include "submission.h"
#include "ui_displayresults.h"

#include <glog/logging.h>

#include <QDebug>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace {

const char *const cardSheet = "border-radius:4px;background-color:#22252a;";
const char *const submittedBarSheet = "border-radius:5px;background-color:#583c99;";
const char *const failedBarSheet = "border-radius:5px;background-color:#931529;";

QString barButtonSheet(const char *background)
{
    return QStringLiteral("QPushButton {\ncolor: #dbd6ea;\nbackground: transparent;\nbackground:%1;"
                          "\nborder: none;\noutline: none;\nborder-radius:20px;\n}\n"
                          "QPushButton:hover{color:white;}")
        .arg(QLatin1String(background));
}

// The proxy the system's settings give for each request, for this manager alone.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

// The result file as the service gets it; a file too big to be a record is not one.
QString readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)
        || file.size() > submission::maxRecordBytes)
        return QString();
    return submission::textUpToNul(file.read(submission::maxRecordBytes));
}

// The system's trusted roots, with the private service's CA added when one is configured.
QSslConfiguration serviceTlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = settings::serviceCaFile();
    if (caFile.isEmpty())
        return tls;
    QFile file(caFile);
    const qint64 maxCaBytes = 1024 * 1024;
    QList<QSslCertificate> extra;
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxCaBytes)
        extra = QSslCertificate::fromData(file.read(maxCaBytes), QSsl::Pem);
    if (extra.isEmpty()) {
        LOG(WARNING) << "no CA certificate in " << caFile.toStdString();
        return tls;
    }
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    return tls;
}

// The network-accessible switch no longer does anything; it is asked only for the log.
bool claimNetworkAccessible(QNetworkAccessManager *manager)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    manager->setNetworkAccessible(QNetworkAccessManager::Accessible);
    return manager->networkAccessible() != QNetworkAccessManager::NotAccessible;
    QT_WARNING_POP
}

// Errors that leave a reply's body whole: none, or an answer with an HTTP error status. A reply
// cut off by the network, by the time limit or by its size tells nothing about the service.
bool bodyIsComplete(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied
            && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError
            && error <= QNetworkReply::UnknownServerError);
}

} // namespace

displayResults::displayResults(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::displayResults)
{
    ui->setupUi(this);
    // A customised window that keeps system buttons gets its frame back: it has none of them.
    setWindowFlags((windowFlags() | Qt::FramelessWindowHint | Qt::CustomizeWindowHint)
        & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint
            | Qt::WindowContextHelpButtonHint));

    ui->closeBtn->setFixedSize(40, 32);
    ui->closeBtn->setFocusPolicy(Qt::NoFocus);
    ui->timer1->setFixedSize(16, 16);
    ui->timer2->setFixedSize(16, 16);
    ui->viewResultBtn->setFixedSize(121, 31);
    ui->viewResultBtn->move(480, 360);
    ui->viewResultBtn->raise();
    ui->viewResultBtn->setFocusPolicy(Qt::NoFocus);

    struct Card
    {
        QLabel *cube;
        QPoint position;
        QSize size;
        const char *sheet;
        QLayout *layout;
    };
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

    connect(ui->closeBtn, &QPushButton::clicked, this, &displayResults::onCloseBtnClicked);
    connect(ui->viewResultBtn, &QPushButton::clicked, this, &displayResults::onViewBtnClicked);
}

displayResults::~displayResults()
{
    delete ui;
}

void displayResults::setDisplayWindow(int totalTime, int picTime, int videoTime, double averageFPS,
    QString cid, QString installerVersion, QString gpuName, float vram, QString driverVersion,
    QString cpu, QString availableMemory, QString os, bool submitted)
{
    Q_UNUSED(cid)
    Q_UNUSED(installerVersion)
    Q_UNUSED(availableMemory)
    Q_UNUSED(os)
    LOG(INFO) << "Setting display window...";
    setDurationText(totalTime, ui->totalTime);
    setDurationText(picTime, ui->picTime);
    setDurationText(videoTime, ui->videoTime);
    ui->FPS->setText(QString::number(averageFPS, 'f', 2));
    ui->GPU->setText(
        QStringLiteral("%1 %2 GB").arg(gpuName, QString::number(double(vram), 'g', 6)));
    ui->DriverVersion->setText(driverVersion);
    ui->CPU->setText(cpu);
    setSubmittedState(submitted);
    LOG(INFO) << "Setting display window finished";
}

void displayResults::setSubmittedState(bool submitted)
{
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

    auto *manager = new QNetworkAccessManager(this);
    manager->setProxyFactory(new SystemProxyFactory);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    LOG(INFO) << "Network Manager support shemes: "
              << manager->supportedSchemes().join(QLatin1Char(',')).toStdString();

    const QString url = submission::submissionUrl(env);
    LOG(INFO) << "url: " << url.toStdString();
    LOG(INFO) << QSslSocket::sslLibraryBuildVersionString().toStdString();

    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setSslConfiguration(serviceTlsConfiguration());
    const int timeLimit = settings::serviceTimeoutMs();
    request.setTransferTimeout(timeLimit);

    if (!claimNetworkAccessible(manager))
        LOG(INFO) << "set network accessible fails!";

    QNetworkReply *reply = manager->post(request, body.toUtf8());
    // An answer bigger than any the service gives is cut off, and so is one that never ends.
    bool cutOff = false;
    connect(
        reply, &QNetworkReply::downloadProgress, reply, [reply, &cutOff](qint64 received, qint64) {
            if (received > submission::maxReplyBytes && !cutOff) {
                cutOff = true;
                reply->abort();
            }
        });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [reply, &cutOff] {
        cutOff = true;
        reply->abort();
    });
    deadline.start(timeLimit);

    QEventLoop loop;
    connect(manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // The application may be quitting, which ends the wait before the reply.
    if (!reply->isFinished()) {
        cutOff = true;
        reply->abort();
    }
    deadline.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const char *errorName = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    LOG(INFO) << "reply error: " << (errorName ? errorName : "");
    LOG(INFO) << reply->errorString().toStdString();

    const QByteArray answer = reply->read(submission::maxReplyBytes + 1);
    LOG(INFO) << "web response: " << submission::textUpToNul(answer).toStdString();

    reply->deleteLater();
    manager->deleteLater();
    return !cutOff && bodyIsComplete(error) && submission::replyAccepted(answer);
}

void displayResults::openResultPage()
{
    const QString url = submission::resultPageUrl(env);
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
}

void displayResults::onCloseBtnClicked()
{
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
    hide();
    // The results window belongs to the one benchmark window, which holds the last run.
    RenderTest *benchmark = qobject_cast<RenderTest *>(parentWidget());
    if (!benchmark)
        benchmark = RenderTest::instance();
    benchmark->uploadResults();
}

void displayResults::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint offset = event->globalPos() - frameGeometry().topLeft();
        if (ui->TitleBar->geometry().contains(offset)) {
            lastMousePos = event->screenPos().toPoint();
            dragging = true;
        }
    }
    QWidget::mousePressEvent(event);
}

void displayResults::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void displayResults::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        const QPoint position = event->screenPos().toPoint();
        move(pos() + position - lastMousePos);
        lastMousePos = position;
    }
    QWidget::mouseMoveEvent(event);
}
