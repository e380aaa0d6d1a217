#pragma once

#include <QDialog>

namespace Ui {
class EULA;
}

// The terms of use, shown before the first windowed run.
class EULA : public QDialog
{
    Q_OBJECT

public:
    explicit EULA(QWidget *parent = nullptr);
    ~EULA() override;

private:
    void fitNameBesideLine();

    Ui::EULA *ui = nullptr;
};
