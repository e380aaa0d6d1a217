// The yardstick for a windowed run's peak memory: what any windowed program with the benchmark's
// duties holds at least. A window of the benchmark window's size showing the cover picture, a
// second window of the results window's size with a line of text, and one HTTPS POST of a small
// record trusting the system's CAs (and the one CA file given, as the program trusts the
// service's), drawn with the raster engine alone. Ends 300 ms after the answer.
//
//   vexa_bench_windowed COVER_PNG URL [CA_FILE]
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"),
        { QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback") });
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(12);

    QWidget window;
    window.setFont(font);
    window.setWindowTitle(QStringLiteral("VexaBenchWindowed"));
    auto *layout = new QVBoxLayout(&window);
    auto *cover = new QLabel;
    // Read as the program reads it, with the PNG reader alone.
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "png");
    cover->setPixmap(QPixmap::fromImage(reader.read()));
    cover->setScaledContents(true);
    layout->addWidget(cover);
    window.resize(666, 429);
    window.show();

    QWidget second;
    second.setFont(font);
    second.setWindowTitle(QStringLiteral("VexaBenchWindowedResults"));
    auto *secondLayout = new QVBoxLayout(&second);
    secondLayout->addWidget(new QLabel(QStringLiteral("Total time 01:02")));
    second.resize(691, 465);
    second.show();

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromLocal8Bit(argv[2])));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    if (argc > 3)
        roots += QSslCertificate::fromPath(QString::fromLocal8Bit(argv[3]));
    tls.setCaCertificates(roots);
    request.setSslConfiguration(tls);
    QNetworkReply *reply = network.post(request, QByteArray("{\"averageFPS\":60.5,\"cid\":\"\"}"));
    int code = 1;
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        code = reply->error() == QNetworkReply::NoError ? 0 : 1;
        QTimer::singleShot(300, &app, &QApplication::quit);
    });
    app.exec();
    return code;
}
