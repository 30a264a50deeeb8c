// The about form: created at start and never shown.
#pragma once

#include <QDialog>

class QLabel;

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

private:
    QLabel* Image1;
    QLabel* Image2;
};
