#include "launcher/autoabout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

TForm1::TForm1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , Image1(new QLabel(this))
    , Image2(new QLabel(this))
{
    setWindowTitle("Form1");
    const QPixmap picture = QIcon(":/autorun/autorun.png").pixmap(32, 32);
    Image1->setPixmap(picture);
    Image2->setPixmap(picture);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(Image2);
}
