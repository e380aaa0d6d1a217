/*
 * Opens the terms dialog under different locales and languages and checks the text it loads, the
 * result it returns and how the terms are laid out. The dialog picks its terms by the default
 * QLocale and its label texts by the installed translator, so the tests set these two separately,
 * and before they build the dialog. The expected terms are read from the same resources that the
 * dialog uses. Since exec() blocks, answers are given from timers that fire inside it.
 */
#include "app/eula.h"

#include <QtTest>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTranslator>

#include <functional>

// The terms dialog: which terms it shows, how it answers, and its texts in both languages.
class tst_eula : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void termsByLocale_data();
    void termsByLocale();
    void answer_data();
    void answer();
    void onlyTitleCentred();
    void chineseTexts();
};

namespace {

using Action = std::function<void(EULA &)>;

// Gives an empty string if the resource cannot be opened, which then differs from the title shown
// and fails the comparison.
QString firstLineOf(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

// Turns Windows line ends into plain ones, as the text browser does; otherwise the two texts would
// never match.
QString wholeText(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Null if the box or the button is missing; answer() checks both buttons before it starts the
// dialog.
QPushButton *button(EULA &dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("AgreementBtn"));
    return box ? box->button(which) : nullptr;
}

} // namespace

// Lets Qt Test keep a std::function in a data column. It has to stand outside every namespace.
Q_DECLARE_METATYPE(Action)

void tst_eula::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void tst_eula::cleanup()
{
    // Undoes the locale set by a row, also after a failure, so that onlyTitleCentred() gets the
    // English terms.
    QLocale::setDefault(QLocale::c());
}

void tst_eula::termsByLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("resource");

    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << ":/LICENSE_EN.txt";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << ":/LICENSE_EN.txt";
    QTest::newRow("C") << QLocale::c() << ":/LICENSE_EN.txt";
    QTest::newRow("Chinese, China")
        << QLocale(QLocale::Chinese, QLocale::China) << ":/LICENSE_ZH.txt";
    QTest::newRow("Chinese, Taiwan")
        << QLocale(QLocale::Chinese, QLocale::Taiwan) << ":/LICENSE_ZH.txt";
    // Language alone decides: another script or region still leads to the same Chinese file.
    QTest::newRow("Chinese, traditional script")
        << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong)
        << ":/LICENSE_ZH.txt";
}

void tst_eula::termsByLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, resource);

    QLocale::setDefault(locale);
    EULA dialog;
    const QString shown
        = dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
    // The whole file, its Windows line ends taken as plain line breaks.
    QCOMPARE(shown, wholeText(resource));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vexa Benchmark Tool License"));
    QCOMPARE(dialog.size(), QSize(637, 432));
    // Equal limits mean that the size cannot be changed.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

void tst_eula::answer_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("result");

    QTest::newRow("OK accepts") << Action([](EULA &dialog) {
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    }) << int(QDialog::Accepted);
    QTest::newRow("Cancel rejects") << Action([](EULA &dialog) {
        QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    }) << int(QDialog::Rejected);
    // Return goes where the keyboard's focus is, the terms themselves, and reaches the OK button.
    QTest::newRow("Return accepts") << Action([](EULA &dialog) {
        QWidget *focus = QApplication::focusWidget();
        // Falls back to the dialog when nothing has the focus, since keyClick() needs a widget.
        QTest::keyClick(focus ? focus : static_cast<QWidget *>(&dialog), Qt::Key_Return);
    }) << int(QDialog::Accepted);
    QTest::newRow("Escape rejects")
        << Action([](EULA &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); })
        << int(QDialog::Rejected);
    QTest::newRow("closing rejects")
        << Action([](EULA &dialog) { dialog.close(); }) << int(QDialog::Rejected);
}

void tst_eula::answer()
{
    QFETCH(Action, action);
    QFETCH(int, result);

    EULA dialog;
    QVERIFY(button(dialog, QDialogButtonBox::Ok));
    QVERIFY(button(dialog, QDialogButtonBox::Cancel));
    bool acted = false;
    // Queued, because nothing after exec() runs until the dialog has ended; the timer fires once
    // exec() starts its event loop. If the dialog does not appear, QVERIFY leaves only this
    // lambda, and the timer below ends the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        action(dialog);
        acted = true;
    });
    // A dialog that ignores the action would wait for ever; end it with a result of neither kind.
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(42); });
    QCOMPARE(dialog.exec(), result);
    // Tells an answer to the action from a dialog that ended by itself with the same result.
    QVERIFY(acted);
}

void tst_eula::onlyTitleCentred()
{
    EULA dialog;
    const QTextDocument *document
        = dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->document();
    // Makes sure that the loop below has something to check.
    QVERIFY(document->blockCount() > 10);
    QTextBlock block = document->begin();
    QCOMPARE(block.text(), firstLineOf(QStringLiteral(":/LICENSE_EN.txt")));
    QVERIFY(block.blockFormat().alignment() & Qt::AlignHCenter);
    for (block = block.next(); block.isValid(); block = block.next()) {
        QVERIFY2(!(block.blockFormat().alignment() & Qt::AlignHCenter), qPrintable(block.text()));
        // The mask removes the vertical flags, which would otherwise spoil the comparison.
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
}

void tst_eula::chineseTexts()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/ch_tr.qm")));
    QCoreApplication::installTranslator(&translator);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    EULA dialog;
    // The translator is installed only while the dialog is being built, so the dialog must look up
    // its texts in its constructor.
    QCoreApplication::removeTranslator(&translator);

    const auto text = [&dialog](const char *name) {
        return dialog.findChild<QLabel *>(QLatin1String(name))->text();
    };
    QCOMPARE(text("License"), QStringLiteral("许可协议"));
    QCOMPARE(text("PleaseRead"), QStringLiteral("在使用Vexa Benchmark之前，请仔细阅读下列信息"));
    QCOMPARE(text("Tip"),
        QStringLiteral(
            "如果你接受协议中的条款，请单击下方OK键。必须接受协议才能使用Vexa Benchmark。"));
    QCOMPARE(text("label"), QStringLiteral("Vexa Render"));
    // The window title stays English in Chinese too.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vexa Benchmark Tool License"));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("Tip"))->wordWrap());
}

QTEST_MAIN(tst_eula)
#include "tst_eula.moc"
