#include "app/eula.h"

#include "logcapture.h"

#include <QtTest>

#include <QTextBrowser>

// Built without the program's resources: the terms dialog finds no terms to show.
class tst_eula_noresources : public QObject
{
    Q_OBJECT

private slots:
    void missingTermsEndTheProgram();
};

void tst_eula_noresources::missingTermsEndTheProgram()
{
    QVERIFY(!QFile::exists(QStringLiteral(":/LICENSE_EN.txt")));
    LogCapture log;
    int result = -1;
    bool browserEmpty = false;
    // Inside a running loop, as the program's start is by then: the exit request ends the loop
    // with the program's exit code, and the dialog's modal run returns without any answer.
    QEventLoop program;
    QTimer::singleShot(0, &program, [&] {
        EULA dialog;
        browserEmpty = dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))
                           ->toPlainText()
                           .isEmpty();
        result = dialog.exec();
    });
    QTimer::singleShot(5000, &program, [&program] { program.exit(99); });
    QCOMPARE(program.exec(), 0);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(browserEmpty);
    QVERIFY(log.contains(QStringLiteral("NO EULA txt found")));
}

QTEST_MAIN(tst_eula_noresources)
#include "tst_eula_noresources.moc"
