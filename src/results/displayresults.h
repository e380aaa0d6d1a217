#pragma once

#include "results/runrecord.h"
#include "widgets/titlebardrag.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace Ui {
class displayResults;
}

// The results window of a windowed run; it also carries the submission of the result record.
class displayResults : public QWidget
{
    Q_OBJECT

public:
    explicit displayResults(QWidget *parent = nullptr);
    ~displayResults() override;

    // Fills the window with a run's results and the submission's outcome.
    void setDisplayWindow(const RunRecord &run, bool submitted);
    // The same from the values one by one; the card's memory may then have a fraction.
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
    RunRecord shown; // the run the window was last filled with
    bool submitted = true; // the bottom bar's state: the button opens the result page
};
