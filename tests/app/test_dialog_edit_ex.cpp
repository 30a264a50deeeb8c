// The validated edit: every paste route leaves the text as typed; typing, copying and the
// window's own shortcuts for other keys keep working.
#include "app/edit_ex.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct EditFixture : testing::Test {
    void SetUp() override
    {
        dialog = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog.get());
        edit = new CEditEx(dialog.get());
        plain = new QLineEdit(dialog.get());
        layout->addWidget(edit);
        layout->addWidget(plain);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())); // shortcuts need an active window
        QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
        if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(QStringLiteral("SELECTED"), QClipboard::Selection);
        edit->setText(QStringLiteral("abc"));
        plain->setText(QStringLiteral("abc"));
    }

    std::unique_ptr<QDialog> dialog;
    CEditEx* edit = nullptr;
    QLineEdit* plain = nullptr; // the same input on a plain edit shows that the route pastes
};

struct PasteKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool platformPaste; // a paste key of a plain edit on this platform
};

void PrintTo(const PasteKey& key, std::ostream* out)
{
    *out << key.name;
}

class PasteKeys : public EditFixture, public testing::WithParamInterface<PasteKey> { };

TEST_P(PasteKeys, LeaveTheTextUnchanged)
{
    const PasteKey& key = GetParam();
    edit->setFocus();
    edit->setCursorPosition(3);
    QTest::keyClick(edit, key.key, key.modifiers);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    if (key.platformPaste) {
        plain->setFocus();
        plain->setCursorPosition(3);
        QTest::keyClick(plain, key.key, key.modifiers);
        EXPECT_EQ(plain->text(), QStringLiteral("abcPASTED")) << "the key is no paste key here";
    }
}

INSTANTIATE_TEST_SUITE_P(CEditEx, PasteKeys,
    testing::Values(PasteKey { "CtrlV", Qt::Key_V, Qt::ControlModifier, true },
        PasteKey { "CtrlShiftV", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, false },
        PasteKey { "ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier, true }),
    [](const testing::TestParamInfo<PasteKey>& info) { return std::string(info.param.name); });

TEST_F(EditFixture, CtrlVNeverReachesTheWindowShortcuts)
{
    int triggered = 0;
    auto* action = new QAction(dialog.get());
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    dialog->addAction(action);
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, 0);
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, 1);
}

TEST_F(EditFixture, TypingCopyingAndCuttingWork)
{
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("v12V"));
    EXPECT_EQ(edit->text(), QStringLiteral("v12V"));

    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("v12V"));

    edit->setSelection(0, 1);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("12V"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("v"));
}

TEST_F(EditFixture, RightButtonAndContextMenuDoNothing)
{
    edit->setFocus();
    edit->selectAll();
    QTest::mouseClick(edit, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("abc")) << "the right press reached the edit";

    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(edit, &byMouse);
    EXPECT_TRUE(byMouse.isAccepted());
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(edit, &byKey);
    EXPECT_TRUE(QApplication::activePopupWidget() == nullptr) << "a context menu opened";
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

TEST_F(EditFixture, MiddleButtonDoesNotPasteTheSelection)
{
    if (!QGuiApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has no selection to paste";
    QTest::mouseClick(plain, Qt::MiddleButton, {}, QPoint(5, 5));
    ASSERT_NE(plain->text(), QStringLiteral("abc")) << "a plain edit did not paste either";

    QTest::mouseClick(edit, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

} // namespace
