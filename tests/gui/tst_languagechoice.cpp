/*
 * Runs one program in two roles, which main picks by an environment variable. Without it the
 * program is the test: for each row oneLanguage builds an environment, starts the same executable
 * with it and compares what comes back on standard output. With it reportLanguage builds the terms
 * and the benchmark window, prints five lines and ends without running a test. The lines printed
 * and the list expected must keep the same order, as they are compared one by one.
 */
#include "app/eula.h"
#include "app/startup.h"
#include "rendertestaccess.h"
#include "run/rendertest.h"
#include "testsupport.h"

#include <QtTest>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QTranslator>

// The language of a start decides the window's texts, the terms, the terms' buttons and Qt's
// locale alike, whatever mix of LANGUAGE, LC_ALL, LC_MESSAGES and LANG the user has. Each row
// starts this test's program again with that environment, which starts as the benchmark does.
class tst_languagechoice : public QObject
{
    Q_OBJECT

private slots:
    void oneLanguage_data();
    void oneLanguage();
};

namespace {

// Only its presence counts: set to an empty value in the shell, it would still turn the test into
// a report.
const char reportVariable[] = "VEXA_REPORT_LANGUAGE";

// What the start shows: the start button, the terms' tip, the terms' title line, the terms'
// buttons and Qt's locale, one line each.
int reportLanguage(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared before the two windows, so it is destroyed after them.
    QTranslator translator;
    // Comes before the windows are built, since a text fetched earlier would come untranslated.
    // Exit code 2 makes a failure here show in the test's check of the exit code.
    if (!startup::installTranslations(app, translator))
        return 2;
    EULA terms;
    RenderTest window;
    const auto *box = terms.findChild<QDialogButtonBox *>(QStringLiteral("AgreementBtn"));
    const QStringList report {
        window.findChild<QPushButton *>(QStringLiteral("startBtn"))->text(),
        terms.findChild<QLabel *>(QStringLiteral("License"))->text(),
        terms.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))
            ->toPlainText()
            .section(QLatin1Char('\n'), 0, 0),
        box->button(QDialogButtonBox::Ok)->text() + QLatin1Char('|')
            + box->button(QDialogButtonBox::Cancel)->text(),
        QLocale().name(),
    };
    // qPrintable encodes in the local 8-bit encoding and the test decodes UTF-8; the rows that
    // expect Chinese name UTF-8 locales.
    std::fputs(qPrintable(report.join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    return 0;
}

} // namespace

// The first four columns go into the environment, an empty one meaning unset. The texts and the
// locale are expected separately, because zh_TW and zh_HK show the same Chinese texts as zh_CN and
// still keep their own locale names.
void tst_languagechoice::oneLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("locale");

    QTest::newRow("Chinese LANG") << ""
                                  << ""
                                  << ""
                                  << "zh_CN.UTF-8" << true << "zh_CN";
    QTest::newRow("English LANG") << ""
                                  << ""
                                  << ""
                                  << "en_US.UTF-8" << false << "en_US";
    // LANGUAGE may hold a list parted by colons; its first entry gives the locale expected.
    QTest::newRow("Chinese LANGUAGE over English LANG") << "zh_CN:zh"
                                                        << ""
                                                        << ""
                                                        << "en_US.UTF-8" << true << "zh_CN";
    QTest::newRow("English LANGUAGE over Chinese LANG") << "en_US:en"
                                                        << ""
                                                        << ""
                                                        << "zh_CN.UTF-8" << false << "en_US";
    QTest::newRow("Taiwan in LC_ALL over English LANG") << ""
                                                        << "zh_TW.UTF-8"
                                                        << ""
                                                        << "en_US.UTF-8" << true << "zh_TW";
    QTest::newRow("English LC_ALL over Chinese LC_MESSAGES") << ""
                                                             << "en_GB.UTF-8"
                                                             << "zh_CN.UTF-8"
                                                             << "zh_CN.UTF-8" << false << "en_GB";
    QTest::newRow("Chinese LC_MESSAGES over English LANG") << ""
                                                           << ""
                                                           << "zh_HK.UTF-8"
                                                           << "en_US.UTF-8" << true << "zh_HK";
    // Neither Chinese nor English: the texts are the English ones, while the locale stays German.
    QTest::newRow("German LANGUAGE over Chinese LANG") << "de_DE"
                                                       << ""
                                                       << ""
                                                       << "zh_CN.UTF-8" << false << "de_DE";
    // In the C locale LANGUAGE does not count, as in gettext, so the texts are English and the
    // locale is C, not zh_CN.
    QTest::newRow("Chinese LANGUAGE in the C locale") << "zh_CN"
                                                      << ""
                                                      << ""
                                                      << "C" << false << "C";
}

void tst_languagechoice::oneLanguage()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(QString, language);
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(bool, chinese);
    QFETCH(QString, locale);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::pair<const char *, QString> variables[] = { { "LANGUAGE", language },
        { "LC_ALL", lcAll }, { "LC_MESSAGES", lcMessages }, { "LANG", lang } };
    for (const auto &[name, value] : variables) {
        // Removed, not left alone: an LC_ALL inherited from the user's session would otherwise
        // override the row's LANG.
        if (value.isEmpty())
            environment.remove(QLatin1String(name));
        else
            environment.insert(QLatin1String(name), value);
    }
    environment.insert(QLatin1String(reportVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess reporting;
    reporting.setProcessEnvironment(environment);
    // Messages on standard error go to the test's own output and stay out of the lines compared.
    reporting.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reporting.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(reporting.waitForFinished(30000));
    QCOMPARE(reporting.exitCode(), 0);
    const QStringList shown
        = QString::fromUtf8(reporting.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The report ends with a line break, so splitting it gives a sixth, empty entry. The buttons
    // read the same in both languages.
    const QStringList expected = chinese
        ? QStringList { QStringLiteral("开始测试"), QStringLiteral("许可协议"),
              QStringLiteral("Vexa Benchmark 工具使用条款"), QStringLiteral("OK|Cancel"), locale,
              QString() }
        : QStringList { QStringLiteral("Start Testing"), QStringLiteral("License Agreement"),
              QStringLiteral("Vexa Benchmark Tool Terms of Use"), QStringLiteral("OK|Cancel"),
              locale, QString() };
    QCOMPARE(shown, expected);
}

int main(int argc, char **argv)
{
    // Checked first: otherwise the started program would run the tests too and start further
    // copies of itself.
    if (qEnvironmentVariableIsSet(reportVariable))
        return reportLanguage(argc, argv);
    QCoreApplication app(argc, argv);
    tst_languagechoice test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languagechoice.moc"
