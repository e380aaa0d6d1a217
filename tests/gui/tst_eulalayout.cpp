/*
 * One executable plays two roles, which main tells apart by an environment variable. As the test
 * runner it writes the row's dpi into the virtual display's resources, prepares an environment and
 * starts its own binary. As the child it settles the scale, builds the application, shows the
 * terms dialog, looks for clipped or overlapping widgets and prints a report to standard output.
 * The runner demands exit code 0 and compares the report as one text, so a fault, another scale or
 * another button text fails the row.
 */
#include "app/eula.h"
#include "app/startup.h"
#include "platform/display.h"
#include "virtualdisplay.h"

#include <QtTest>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

// The terms dialog as a desktop at each resolution shows it, in both languages: every text has
// the room it needs in the dialog's own geometry, and no widget hides another. Each row starts
// this test's program again on a virtual desktop, which starts as the benchmark does (the
// interface scale from the desktop's resolution, the translations of the user's language), and
// measures the dialog there.
class tst_eulalayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textsFit_data();
    void textsFit();

private:
    VirtualDisplay display;
};

namespace {

// Being set at all makes main measure instead of test. The value, which is the row's tag with
// hyphens for spaces such as English-at-96-dpi, names the picture file.
const char measureVariable[] = "VEXA_MEASURE_TERMS";

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// What does not fit, one line each; empty when everything does.
QStringList faults(const EULA &dialog)
{
    QStringList found;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        const QFontMetrics metrics = label->fontMetrics();
        const QRect room = label->contentsRect();
        QSize needed;
        QSize has = room.size();
        if (label->wordWrap()) {
            // heightForWidth works with the label's outer size, margins included, so the height is
            // held against the whole label and not against its contents. The needed width is set
            // equal to the room, which leaves the height as the one thing that can fail.
            needed = QSize(room.width(), label->heightForWidth(label->width()));
            has.setHeight(label->height());
        } else {
            // One unwrapped line: a text 120 wide with margin 2 and an indent of -1 needs 120 + 0
            // + 4 = 124. An exact fit passes.
            needed = QSize(metrics.horizontalAdvance(label->text()) + qMax(label->indent(), 0)
                    + 2 * label->margin(),
                metrics.height());
        }
        if (needed.width() > has.width() || needed.height() > has.height())
            found << QStringLiteral("clipped %1 \"%2\": needs %3, has %4")
                         .arg(label->objectName(), label->text(), sizeText(needed), sizeText(has));
    }
    for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->sizeHint().width() > button->width()
            || button->fontMetrics().height() > button->height())
            found << QStringLiteral("clipped button \"%1\": needs %2, has %3")
                         .arg(button->text(), sizeText(button->sizeHint()),
                             sizeText(button->size()));
    }
    // geometry() is relative to the parent, so just the dialog's direct children can be compared
    // with its rect and with one another.
    const QList<QWidget *> parts
        = dialog.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < parts.size(); ++i) {
        const QRect area = parts.at(i)->geometry();
        if (!dialog.rect().contains(area))
            found << QStringLiteral("%1 outside the dialog").arg(parts.at(i)->objectName());
        // Starting at i + 1 takes a pair once. Widgets that merely touch pass: rows 0 to 19 and
        // rows 20 to 39 share no pixel.
        for (int j = i + 1; j < parts.size(); ++j) {
            if (area.intersects(parts.at(j)->geometry()))
                found << QStringLiteral("%1 covers %2")
                             .arg(parts.at(i)->objectName(), parts.at(j)->objectName());
        }
    }
    return found;
}

// The measuring run: prints the scale, the button texts and every fault, and ends with 1 when
// there was one. A folder in VEXA_TEST_SCREENSHOTS gets a picture of the dialog.
int measureTerms(int argc, char **argv)
{
    // Has to come before the QApplication, as Qt reads QT_SCALE_FACTOR while the application
    // object is built.
    startup::setInterfaceScale();
    QApplication app(argc, argv);
    platform::installFontSubstitutes();
    QTranslator translator;
    // The exit codes keep the failures apart: 1 for faults, 2 for the translations, 3 for a dialog
    // not exposed in time. The parent accepts 0 alone.
    if (!startup::installTranslations(app, translator))
        return 2;
    EULA dialog;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 3;
    const auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("AgreementBtn"));
    QStringList report { QStringLiteral("scale ") + qEnvironmentVariable("QT_SCALE_FACTOR"),
        QStringLiteral("buttons ") + box->button(QDialogButtonBox::Ok)->text() + QLatin1Char('|')
            + box->button(QDialogButtonBox::Cancel)->text() };
    const QStringList found = faults(dialog);
    report << found;
    const QString shots = qEnvironmentVariable("VEXA_TEST_SCREENSHOTS");
    if (!shots.isEmpty())
        dialog.grab().save(shots + QLatin1Char('/') + qEnvironmentVariable(measureVariable)
            + QStringLiteral(".png"));
    // qPrintable writes the locale's encoding while the parent decodes UTF-8, so a row's language
    // has to be a UTF-8 one.
    std::fputs(qPrintable(report.join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    return found.isEmpty() ? 0 : 1;
}

} // namespace

void tst_eulalayout::initTestCase()
{
    if (!display.start())
        QSKIP(qPrintable(display.errorText()));
}

void tst_eulalayout::textsFit_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("buttons");
    // A scale the user set for Qt, as NAME=value; the program adds none of its own to it.
    QTest::addColumn<QString>("userScale");

    // The expected scale is dpi / 96, so 120 gives 1.25 and 144 gives 1.5. It is compared as text,
    // hence 1 and not 1.0.
    for (const auto &[dpi, scale] : { std::pair<int, const char *> { 96, "1" }, { 120, "1.25" },
             { 144, "1.5" }, { 192, "2" } }) {
        QTest::addRow("English at %d dpi", dpi)
            << dpi << "C.UTF-8" << scale << "OK|Cancel" << QString();
        QTest::addRow("Chinese at %d dpi", dpi)
            << dpi << "zh_CN.UTF-8" << scale << "OK|Cancel" << QString();
    }
    QTest::newRow("user's own factor at 96 dpi") << 96 << "C.UTF-8"
                                                 << "2"
                                                 << "OK|Cancel"
                                                 << "QT_SCALE_FACTOR=2";
    QTest::newRow("user's own factor at 192 dpi") << 192 << "zh_CN.UTF-8"
                                                  << "1.5"
                                                  << "OK|Cancel"
                                                  << "QT_SCALE_FACTOR=1.5";
    // The empty scale says that QT_SCALE_FACTOR stays unset when the user chose another of Qt's
    // scale variables.
    QTest::newRow("user's screen factors") << 192 << "C.UTF-8" << QString() << "OK|Cancel"
                                           << "QT_SCREEN_SCALE_FACTORS=2";
    QTest::newRow("user's automatic factor") << 192 << "C.UTF-8" << QString() << "OK|Cancel"
                                             << "QT_AUTO_SCREEN_SCALE_FACTOR=1";
}

void tst_eulalayout::textsFit()
{
    QFETCH(int, dpi);
    QFETCH(QString, language);
    QFETCH(QString, scale);
    QFETCH(QString, buttons);
    QFETCH(QString, userScale);

    QVERIFY(display.setResources("Xft.dpi:\t" + QByteArray::number(dpi) + '\n'));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LANG"), language);
    environment.insert(QLatin1String(measureVariable),
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    // Inherited values would spoil the row: LC_ALL and LANGUAGE outrank LANG, and a Qt factor
    // would pass for the user's own. The row's userScale goes in afterwards, or this loop would
    // remove it again.
    for (const char *name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "QT_SCALE_FACTOR",
             "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI" })
        environment.remove(QLatin1String(name));
    if (!userScale.isEmpty())
        environment.insert(
            userScale.section(QLatin1Char('='), 0, 0), userScale.section(QLatin1Char('='), 1));
    QProcess measuring;
    measuring.setProcessEnvironment(environment);
    // Standard output carries the report; the child's messages go to the runner's error stream,
    // where they cannot upset the comparison.
    measuring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    measuring.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(measuring.waitForFinished(30000));
    const QString report = QString::fromUtf8(measuring.readAllStandardOutput());
    QVERIFY2(measuring.exitStatus() == QProcess::NormalExit && measuring.exitCode() == 0,
        qPrintable(report));
    QCOMPARE(report, QStringLiteral("scale %1\nbuttons %2\n").arg(scale, buttons));
}

int main(int argc, char **argv)
{
    // Checked before an application object exists, because measureTerms builds its own
    // QApplication and a process may hold one at a time.
    if (qEnvironmentVariableIsSet(measureVariable))
        return measureTerms(argc, argv);
    QCoreApplication app(argc, argv);
    tst_eulalayout test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_eulalayout.moc"
