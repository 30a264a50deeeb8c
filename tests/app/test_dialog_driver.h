// Helpers of the dialog tests: act on a modal dialog once it is open, answer and record message
// boxes, count the paints of a stand-in view window.
#pragma once

#include "app/dialog_template.h"
#include "app/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Runs act on the dialog of class Dialog as soon as it is the active modal window and its window
// has been activated (focus changes, and with them the field checks, happen only in the active
// window); gives up after ten seconds, so that a dialog that never opened cannot be acted on by a
// later test.
template <class Dialog> void WhenOpen(std::function<void(Dialog&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries = 0, act = std::move(act)]() mutable {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if ((!dialog || !dialog->isActiveWindow()) && ++tries < 2000)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(*dialog);
    });
    timer->start();
}

inline void ClickButton(QWidget* dialog, int id)
{
    auto* button = GetDlgItemAs<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers every message box with OK and keeps its text; OK must be the only button.
struct MessageRecorder {
    MessageRecorder()
    {
        SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons buttons) {
            texts << text;
            EXPECT_EQ(buttons, QMessageBox::Ok);
            return QMessageBox::Ok;
        });
    }
    ~MessageRecorder() { SetMessageBoxHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList texts;
};

// A shown window standing in for the view: counts its paints.
class PaintCounter : public QWidget {
public:
    PaintCounter()
    {
        resize(200, 100);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
        Settle();
    }
    // Lets pending paints happen and forgets them.
    void Settle()
    {
        QTest::qWait(50);
        paints = 0;
    }
    // Whether a paint comes within the time: generous where one is due, short where none is.
    bool Repainted(int milliseconds = 2000)
    {
        return QTest::qWaitFor([this] { return paints > 0; }, milliseconds);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};
