#include "files/file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the real dialog of a request and acts on it once it is shown.
std::optional<QString> RunAndAct(
    const FileDialogRequest& request, const std::function<void(QFileDialog&)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
    return RunFileDialog(request);
}

TEST(FileDialog, SaveDialogAddsTheDefaultExtensionAndListsTheKinds)
{
    QTemporaryDir folder;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.fileName = QStringLiteral("ID 5  Name Smith");
    request.defaultSuffix = QStringLiteral("dat");
    request.nameFilters = QStringList { QStringLiteral("(*.dat)"), QStringLiteral("(*.txt)") };
    const auto path = RunAndAct(request, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.nameFilters(), request.nameFilters);
        dialog.setDirectory(folder.path());
        dialog.selectFile(request.fileName);
        static_cast<QDialog&>(dialog).accept(); // as the OK button does
    });
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, folder.path() + QStringLiteral("/ID 5  Name Smith.dat"));
}

TEST(FileDialog, CancelledDialogGivesNoPath)
{
    FileDialogRequest request;
    request.nameFilters = QStringList { QStringLiteral("Data file(*.dat)") };
    const auto path = RunAndAct(request, [](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        dialog.reject();
    });
    EXPECT_FALSE(path.has_value());
}

} // namespace
