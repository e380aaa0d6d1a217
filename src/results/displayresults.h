#pragma once

#include "results/titlebardrag.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace Ui {
class displayResults;
}

// What a run hands to the results window.
struct RunResults
{
    int totalTime = 0; // milliseconds
    int picTime = 0; // milliseconds
    int videoTime = 0; // milliseconds
    double averageFPS = 0.0;
    QString cid;
    QString installerVersion;
    QString gpuName;
    float vram = 0.0f; // GB
    QString driverVersion;
    QString cpu;
    QString availableMemory;
    QString os;
};

// The results window of a windowed run; it also carries the submission of the result record.
class displayResults : public QWidget
{
    Q_OBJECT

public:
    explicit displayResults(QWidget *parent = nullptr);
    ~displayResults() override;

    // Fills the window with a run's results and the submission's outcome.
    void setDisplayWindow(const RunResults &results, bool submitted);
    // The same, the values in the order of RunResults.
    void setDisplayWindow(int totalTime, int picTime, int videoTime, double averageFPS, QString cid,
        QString installerVersion, QString gpuName, float vram, QString driverVersion, QString cpu,
        QString availableMemory, QString os, bool submitted);
    void setDurationText(int ms, QLabel *label);
    bool submitResults(QString env, QString resultFilePath);
    void openResultPage();

public slots:
    void onCloseBtnClicked();
    void onViewBtnClicked();

signals:
    // "Submit Again": the benchmark window, which holds the last run, sends its record again.
    void submitAgainRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Escape closes the window as its close button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend struct DisplayResultsAccess; // the tests' view of the window

    void setSubmittedState(bool submitted);

    Ui::displayResults *ui = nullptr;
    QString env;
    TitleBarDrag titleBarDrag;
    RunResults shown; // what the window was last filled with
    bool submitted = true; // the bottom bar's state: the button opens the result page
};
