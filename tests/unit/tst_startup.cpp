/*
 * Checks decisions made while the program starts, each through a function that takes its inputs as
 * plain values. Screen densities, X resources, arguments, folders and reachable window systems are
 * all passed in, so the rows can describe desktops the test machine doesn't have. The exception is
 * the quit request, which is state of the application object itself and therefore depends on the
 * order of the slots.
 */
#include "app/startup.h"
#include "platform/linux/windowsystemchoice.h"
#include "platform/linux/xresources.h"

#include <QtTest>

// The start's rules that need no window: the arguments the flag library reads, the help, the
// interface scale, the program and output folders, and a quit asked for before the main loop.
class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    void scaleFactor_data();
    void scaleFactor();
    void xftDpi_data();
    void xftDpi();
    void programFolder_data();
    void programFolder();
    void withoutQtOptions_data();
    void withoutQtOptions();
    void helpText_data();
    void helpText();
    void outputPathFrom_data();
    void outputPathFrom();
    void platformToOpen_data();
    void platformToOpen();
    // Last: a quit request stays with the application and would end later tests' waits.
    void quitRequested();
};

// The factor is the mean of both densities divided by 96, written as text with up to six
// significant digits and no trailing zeros.
void tst_startup::scaleFactor_data()
{
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<QString>("text");

    QTest::newRow("96 dpi") << 96 << 96 << "1";
    QTest::newRow("120 dpi") << 120 << 120 << "1.25";
    QTest::newRow("144 dpi") << 144 << 144 << "1.5";
    QTest::newRow("192 dpi") << 192 << 192 << "2";
    // (120 + 121) / 2 is cut to 120, giving 1.25; the exact mean of 120.5 would give 1.25521.
    QTest::newRow("mean cut to a whole number") << 120 << 121 << "1.25";
    QTest::newRow("six significant digits") << 100 << 100 << "1.04167";
    // (95 + 96) / 2 is cut to 95, and 95 / 96 = 0.989583. Densities below 96 are not raised to a
    // factor of 1.
    QTest::newRow("odd sum below 96") << 95 << 96 << "0.989583";
}

void tst_startup::scaleFactor()
{
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(QString, text);
    QCOMPARE(startup::scaleFactorText(horizontal, vertical), text);
}

// The database is text with one "name: value" per line, with tabs or spaces after the colon. A
// result of 0 means that it gives no usable density.
void tst_startup::xftDpi_data()
{
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<int>("dpi");

    QTest::newRow("desktop database")
        << QByteArray("Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\n") << 144;
    QTest::newRow("fraction") << QByteArray("Xft.dpi: 120.4\n") << 120;
    // A repeated resource replaces the earlier one, so the search can't stop at the first match.
    QTest::newRow("later line wins") << QByteArray("Xft.dpi:\t96\nXft.dpi:\t192\n") << 192;
    QTest::newRow("none") << QByteArray("Xcursor.theme:\tAdwaita\n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    // The name must match from the start of the line; finding "Xft.dpi:" somewhere within it is
    // not enough.
    QTest::newRow("other resource ending in dpi") << QByteArray("Foo.Xft.dpi:\t200\n") << 0;
    QTest::newRow("not a number") << QByteArray("Xft.dpi:\thigh\n") << 0;
    QTest::newRow("zero") << QByteArray("Xft.dpi:\t0\n") << 0;
    QTest::newRow("negative") << QByteArray("Xft.dpi:\t-96\n") << 0;
    // This parses as a number but doesn't fit an int. It has to be refused before the conversion,
    // whose result would be undefined.
    QTest::newRow("absurd") << QByteArray("Xft.dpi:\t1e30\n") << 0;
}

void tst_startup::xftDpi()
{
    QFETCH(QByteArray, resources);
    QFETCH(int, dpi);
    QCOMPARE(xresources::xftDpi(resources), dpi);
}

// The folder is what stands before the last separator, with backslashes turned into slashes. The
// path is not made absolute or looked up on disk.
void tst_startup::programFolder_data()
{
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("folder");

    QTest::newRow("absolute") << "/opt/vexa/VexaBenchmark"
                              << "/opt/vexa";
    QTest::newRow("relative") << "./VexaBenchmark"
                              << ".";
    QTest::newRow("backslashes") << "C:\\Program Files\\Vexa\\VexaBenchmark.exe"
                                 << "C:/Program Files/Vexa";
    QTest::newRow("mixed") << "C:\\Vexa/bin\\VexaBenchmark.exe"
                           << "C:/Vexa/bin";
    // With no separator there is nothing to cut, so the name itself comes back, not "." or an
    // empty text.
    QTest::newRow("bare name is kept whole") << "VexaBenchmark"
                                             << "VexaBenchmark";
    // The only separator is the first character, so nothing is left before it.
    QTest::newRow("in the root") << "/VexaBenchmark"
                                 << "";
}

void tst_startup::programFolder()
{
    QFETCH(QString, argv0);
    QFETCH(QString, folder);
    QCOMPARE(startup::programFolder(argv0), folder);
}

// Options meant for Qt are removed so that the flag library doesn't meet flags it doesn't know.
// What is kept stays in its order.
void tst_startup::withoutQtOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("only the program's flags") << QStringList { "prog", "--silence", "--outputPath",
        "/out" } << QStringList { "prog", "--silence", "--outputPath", "/out" };
    // This option takes the next argument as its value, so both must go; a leftover "offscreen"
    // would look like a stray argument.
    QTest::newRow("platform with its value, one dash or two") << QStringList { "prog", "-platform",
        "offscreen", "--silence", "--platform", "xcb" } << QStringList { "prog", "--silence" };
    // Three shapes: a value within the same argument, a value in the next one, and a switch
    // without any. Removing one argument too many or too few would shift all that follow.
    QTest::newRow("style after an equals sign and alone") << QStringList { "prog", "-style=fusion",
        "--stylesheet", "a.qss", "-reverse" } << QStringList { "prog" };
    QTest::newRow("X11 display and name") << QStringList { "prog", "-display", ":3", "-name",
        "bench", "-sync", "--silence" } << QStringList { "prog", "--silence" };
    // The option is last, so there is no value to take with it. It is left in place, and the
    // search must not read past the end of the list.
    QTest::newRow("Qt's option without its value stays for the flag library")
        << QStringList { "prog", "--silence", "-platform" }
        << QStringList { "prog", "--silence", "-platform" };
    // An option is recognised by how the argument begins, not by text found within it. As nothing
    // is removed here, "xcb" stays too.
    QTest::newRow("a value that looks like Qt's option")
        << QStringList { "prog", "--outputPath=-platform", "xcb" }
        << QStringList { "prog", "--outputPath=-platform", "xcb" };
    QTest::newRow("an equals sign where Qt takes none")
        << QStringList { "prog", "-platform=xcb" } << QStringList { "prog", "-platform=xcb" };
    // The first argument is the program's name and is kept without being examined.
    QTest::newRow("program named like an option")
        << QStringList { "-reverse", "--silence" } << QStringList { "-reverse", "--silence" };
}

void tst_startup::withoutQtOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    QCOMPARE(startup::withoutQtOptions(arguments), kept);
}

// An empty value lets the type decide what follows the name: nothing for bool, "=TEXT" for string,
// "=N" for int32. Otherwise the value is appended as it stands, including its equals sign or
// brackets.
void tst_startup::helpText_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("form");

    QTest::newRow("switch") << "bool"
                            << "silence" << QString() << "--silence";
    QTest::newRow("text") << "string"
                          << "label" << QString() << "--label=TEXT";
    QTest::newRow("number") << "int32"
                            << "runs" << QString() << "--runs=N";
    QTest::newRow("value the flag names") << "string"
                                          << "outputPath"
                                          << "=FOLDER"
                                          << "--outputPath=FOLDER";
    QTest::newRow("value that may be left out") << "string"
                                                << "history"
                                                << "[=json]"
                                                << "--history[=json]";
}

// Every flag of the program is on the usage line and has its line with its whole meaning; no
// line is wider than a terminal.
void tst_startup::helpText()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, form);

    // At 80 characters this is longer than the 79 a line may have, so the help is forced to wrap
    // it whatever the indent.
    const QString meaning = QStringLiteral(
        "a meaning long enough to need more than one line of the help, ending in lastword");
    // A second flag comes first, so the one under test has to be found among others.
    const QString text = startup::helpText(QStringLiteral("VexaBenchmark"),
        { { QStringLiteral("other"), QStringLiteral("bool"), QStringLiteral("other flag") },
            { name, type, meaning, value } });
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVERIFY2(lines.first().startsWith(QStringLiteral("Usage: VexaBenchmark ")), qPrintable(text));
    // The usage part ends at the first empty line. Searching only up to there keeps the flag's own
    // line further down from satisfying the check.
    QVERIFY2(text.left(text.indexOf(QLatin1String("\n\n"))).contains(QLatin1Char('[') + form + ']'),
        qPrintable(text));
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 79, qPrintable(line));
    // Turns line breaks and runs of blanks into single blanks, so the wrapped meaning can be
    // compared without knowing where it was broken or how far it was indented.
    const QString joined = text.simplified();
    QVERIFY2(joined.contains(form + QLatin1Char(' ') + meaning), qPrintable(text));
    QVERIFY(joined.contains(QLatin1String("-h, --help show this help and exit")));
    QVERIFY(joined.contains(QLatin1String("--version show the version and exit")));
    QVERIFY(text.contains(QLatin1String("\nExit status:\n  0  ")));
}

// Relative folders are taken from the folder the program was started in, passed as
// "/home/user/start" by the test.
void tst_startup::outputPathFrom_data()
{
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<QString>("path");

    QTest::newRow("none") << ""
                          << "";
    // A lone "." is passed on unchanged instead of becoming the start folder; "./out" below is an
    // ordinary relative path.
    QTest::newRow("the renderer's folder") << "."
                                           << ".";
    QTest::newRow("absolute") << "/srv/out"
                              << "/srv/out";
    QTest::newRow("relative") << "out/run 1"
                              << "/home/user/start/out/run 1";
    // The paths are only joined, not tidied: "./" and "../" remain in the result.
    QTest::newRow("relative with dots") << "./out"
                                        << "/home/user/start/./out";
    QTest::newRow("parent") << "../out"
                            << "/home/user/start/../out";
    QTest::newRow("backslashes") << "out\\run"
                                 << "/home/user/start/out/run";
    QTest::newRow("other letters")
        << QStringLiteral("结果") << QStringLiteral("/home/user/start/结果");
}

void tst_startup::outputPathFrom()
{
    QFETCH(QString, outputPath);
    QFETCH(QString, path);
    QCOMPARE(startup::outputPathFrom(outputPath, QStringLiteral("/home/user/start")), path);
}

void tst_startup::quitRequested()
{
    // Holds only while nothing has asked to quit earlier in this process, another reason for the
    // slot's place at the end.
    QVERIFY(!startup::quitRequested());
    // What a headless run does at its end, before the main loop ever ran.
    QCoreApplication::quit();
    // Quitting with no event loop running ends nothing by itself, so the start must be able to
    // learn of the request afterwards.
    QVERIFY(startup::quitRequested());
}

// There are three outcomes: opens is false when no plugin can work, an empty name leaves the
// choice to what was named or to Qt, and a filled name has to be handed to Qt in place of its own
// choice.
void tst_startup::platformToOpen_data()
{
    QTest::addColumn<QString>("named"); // by the command line or QT_QPA_PLATFORM
    QTest::addColumn<QString>("qtsOwn"); // Qt's choice from the session's type
    QTest::addColumn<bool>("x11");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QByteArray>("name"); // named to Qt instead of its own choice

    QTest::newRow("an X desktop") << ""
                                  << "xcb" << true << false << true << QByteArray();
    // Qt would take xcb, but only Wayland answers, so Wayland must be named.
    QTest::newRow("a Wayland session known only by its socket")
        << ""
        << "xcb" << false << true << true << QByteArray("wayland");
    // Wayland answers too, but Qt's own choice can open, so it is left alone.
    QTest::newRow("a Wayland session beside an X server, by its socket only")
        << ""
        << "xcb" << true << true << true << QByteArray();
    QTest::newRow("a Wayland session") << ""
                                       << "wayland;xcb" << true << true << true << QByteArray();
    // The first plugin of Qt's own list can't open, so the second is named outright.
    QTest::newRow("a Wayland session whose compositor is gone, beside an X server")
        << ""
        << "wayland;xcb" << true << false << true << QByteArray("xcb");
    QTest::newRow("nothing answers") << ""
                                     << "xcb" << false << false << false << QByteArray();
    // Wayland would work, but the user asked for X11, so the start fails rather than switch.
    QTest::newRow("X11 named, only Wayland answers")
        << "xcb"
        << "xcb" << false << true << false << QByteArray();
    // Names are separated by semicolons and may carry options after a colon, so "xcb:nomitshm" has
    // to be recognised as xcb. One entry that can open is enough.
    QTest::newRow("a list named, its second answers")
        << "wayland;xcb:nomitshm"
        << "xcb" << true << false << true << QByteArray();
    // A plugin that is neither X11 nor Wayland needs no server to answer, so it counts as able to
    // open.
    QTest::newRow("another plugin named") << "offscreen"
                                          << "xcb" << false << false << true << QByteArray();
}

// Qt is never left to take a plugin that cannot open when another can, and a plugin the user
// named is never replaced.
void tst_startup::platformToOpen()
{
    QFETCH(QString, named);
    QFETCH(QString, qtsOwn);
    QFETCH(bool, x11);
    QFETCH(bool, wayland);
    QFETCH(bool, opens);
    QFETCH(QByteArray, name);

    windowsystemchoice::Reachable reachable;
    reachable.x11 = x11;
    reachable.wayland = wayland;
    const std::optional<QByteArray> chosen
        = windowsystemchoice::platformToOpen(named, qtsOwn, reachable);
    QCOMPARE(chosen.has_value(), opens);
    // Reading an empty optional is undefined, so the name is compared only where a plugin is
    // expected to open.
    if (opens)
        QCOMPARE(*chosen, name);
}

QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
