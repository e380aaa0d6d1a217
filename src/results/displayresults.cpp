// Placeholder until the results window lands.
#include "displayresults.h"

displayResults::displayResults(QWidget *parent) : QWidget(parent) {}
displayResults::~displayResults() = default;
void displayResults::setDisplayWindow(int, int, int, double, QString, QString, QString, float, QString,
                                      QString, QString, QString, bool) {}
void displayResults::setDurationText(int, QLabel *) {}
bool displayResults::submitResults(QString, QString) { return false; }
void displayResults::openResultPage() {}
void displayResults::onCloseBtnClicked() { hide(); }
void displayResults::onViewBtnClicked() {}
void displayResults::mousePressEvent(QMouseEvent *event) { QWidget::mousePressEvent(event); }
void displayResults::mouseReleaseEvent(QMouseEvent *event) { QWidget::mouseReleaseEvent(event); }
void displayResults::mouseMoveEvent(QMouseEvent *event) { QWidget::mouseMoveEvent(event); }
