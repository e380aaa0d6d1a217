/*
 * Loads the compiled translation from the Qt resources and looks texts up in it by context and
 * source text, then runs Qt's lupdate and lrelease on a temporary copy of the .ts file. Qt Test
 * calls initTestCase before the other slots and cleanupTestCase after them, and the translator
 * stays installed in between. The lookups read the compiled .qm, while the completeness check
 * works on the .ts in the source tree, so the two can fail independently.
 */
#include <QtTest>

// The Chinese translation of the results window and the terms dialog, the texts that stay
// English in every context, and a check that the translation file knows every text the
// sources pass through tr() (the benchmark window's and the message box's texts have their
// own table in tst_rendertest).
class tst_translations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chineseTexts_data();
    void chineseTexts();
    void everySourceTextIsTranslated();

private:
    // installTranslator() does not take ownership, so this object has to live as long as it is
    // installed. As a member it outlasts all the slots.
    QTranslator chinese;
};

void tst_translations::initTestCase()
{
    // When a check fails here, Qt Test runs none of the test slots, so no lookup is tried without
    // a translator.
    QVERIFY(chinese.load(QStringLiteral(":/ch_tr.qm")));
    QVERIFY(QCoreApplication::installTranslator(&chinese));
}

void tst_translations::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&chinese);
}

void tst_translations::chineseTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    const QString results = QStringLiteral("displayResults");
    // The source text is the lookup key and must match character for character, the line break
    // after "and" included.
    QTest::newRow("privacy note") << results
                                  << "*Information you provide will be kept confidential and\nwill "
                                     "be used only for statistical purposes"
                                  << QStringLiteral("*此次测试不会泄露任何个人信息");
    QTest::newRow("video") << results << "1080p Video" << QStringLiteral("视频1080p");
    QTest::newRow("image") << results << "2K Image" << QStringLiteral("图片2K");
    QTest::newRow("cpu") << results << "CPU" << QStringLiteral("处理器");
    QTest::newRow("congratulations")
        << results << "Congratulations! The test results are as follows"
        << QStringLiteral("恭喜！测试结果如下");
    QTest::newRow("driver") << results << "Driver Version" << QStringLiteral("驱动版本");
    QTest::newRow("graphics card") << results << "Graphics Card" << QStringLiteral("显卡");
    QTest::newRow("submit again") << results << "Submit Again" << QStringLiteral("重新上传");
    QTest::newRow("thank you") << results << "Thank you! Your submission has been received"
                               << QStringLiteral("提交成功，感谢参与");
    QTest::newRow("network") << results
                             << "The network is unstable. Please check the network settings"
                             << QStringLiteral("网络状态不稳定，请检查网络设置");
    QTest::newRow("each item") << results << "Time for Each Item" << QStringLiteral("分别耗时");
    QTest::newRow("total time") << results << "Total Time" << QStringLiteral("共耗时");
    QTest::newRow("view details") << results << "View Details" << QStringLiteral("查看详情");
    // translate() returns the source text when it finds no translation, so this row passes both
    // without an entry and with one that reads "FPS". The row for the renderer name below works
    // the same way.
    QTest::newRow("FPS stays") << results << "FPS"
                               << "FPS";
    QTest::newRow("results window title")
        << results << "VexaBenchmark Results" << QStringLiteral("VexaBenchmark 测试结果");

    const QString terms = QStringLiteral("EULA");
    QTest::newRow("license") << terms << "License Agreement" << QStringLiteral("许可协议");
    QTest::newRow("please read")
        << terms << "Please review the license terms before using Vexa Benchmark Tool"
        << QStringLiteral("在使用Vexa Benchmark之前，请仔细阅读下列信息");
    QTest::newRow("tip")
        << terms
        << "If you accept the terms of the agreement, click the OK Button bellow. You must accept "
           "the agreement to continue."
        << QStringLiteral(
               "如果你接受协议中的条款，请单击下方OK键。必须接受协议才能使用Vexa Benchmark。");
    QTest::newRow("renderer name stays") << terms << "Vexa Render"
                                         << "Vexa Render";
}

void tst_translations::chineseTexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // translate() takes C strings and reads them as UTF-8, hence the conversions. A missing entry
    // comes back as the English source and fails any row that expects Chinese.
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()),
        expected);
}

void tst_translations::everySourceTextIsTranslated()
{
    const QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    const QString lrelease = QStandardPaths::findExecutable(QStringLiteral("lrelease"));
    // Missing tools fail the test instead of skipping it, so a pass means that the comparison
    // really ran.
    if (lupdate.isEmpty() || lrelease.isEmpty())
        QFAIL("lupdate and lrelease are needed (qttools5-dev-tools)");

    // Bring a copy of the translation up to date with the sources: a tr() text that the file
    // does not know yet arrives there unfinished.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("ch_tr.ts"));
    // lupdate rewrites the file it is given, so it gets the copy and the source tree stays
    // unchanged. VEXA_SOURCE_DIR has to be a string literal, because it is joined to the path at
    // compile time.
    QVERIFY(QFile::copy(QStringLiteral(VEXA_SOURCE_DIR "/translations/ch_tr.ts"), copy));
    QProcess update;
    // "src" and "forms" are relative and resolve against this directory.
    update.setWorkingDirectory(QStringLiteral(VEXA_SOURCE_DIR));
    // The option -no-obsolete drops entries whose text is no longer in the sources, which leaves
    // only current texts to be judged.
    update.start(lupdate,
        { QStringLiteral("-no-obsolete"), QStringLiteral("src"), QStringLiteral("forms"),
            QStringLiteral("-ts"), copy });
    // False after 60 seconds or when the program could not be started. The exit code has a meaning
    // only once the process has finished.
    QVERIFY(update.waitForFinished(60000));
    QCOMPARE(update.exitCode(), 0);

    QProcess release;
    release.start(
        lrelease, { copy, QStringLiteral("-qm"), dir.filePath(QStringLiteral("ch_tr.qm")) });
    QVERIFY(release.waitForFinished(60000));
    QCOMPARE(release.exitCode(), 0);
    const QByteArray report = release.readAllStandardOutput();
    // The space before the 0 matters: without it "10 unfinished)" would match too. Texts with no
    // translation are reported in words of their own, so "untranslated" is looked for separately.
    // On failure the whole report is printed.
    QVERIFY2(
        report.contains(" 0 unfinished)") && !report.contains("untranslated"), report.constData());
}

// Creates the application object on which initTestCase installs the translator.
QTEST_MAIN(tst_translations)
#include "tst_translations.moc"
