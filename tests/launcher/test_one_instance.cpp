#include "launcher/OneInstance.h"
#include "launcher/message_box.h"
#include "support_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class OneInstance : public ::testing::Test {
protected:
    void SetUp() override { SetApplicationTitle("Lorvane - Autorun"); }

    // An instance on its own owner window, checked at once.
    TOneInstance* Load(QWidget& owner, const QString& fileName, bool raise = true)
    {
        auto* instance = new TOneInstance(&owner);
        instance->ProgramFileName = fileName;
        instance->RaisePriorInstance = raise;
        instance->TerminateApplication = [this] { ++terminations; };
        instance->Loaded();
        return instance;
    }

    int terminations = 0;
    MessageBoxRecorder recorder;
    std::vector<RecordedBox>& boxes = recorder.boxes;
};

TEST_F(OneInstance, OneCopyPerProgramFileName)
{
    QWidget first, second, renamed, later;
    TOneInstance* one = Load(first, "autorun");
    EXPECT_TRUE(one->OwnsMutex());
    int exists = 0;
    auto* two = new TOneInstance(&second);
    two->ProgramFileName = "autorun";
    two->TerminateApplication = [this] { ++terminations; };
    two->ApplicationExists = [&exists, two](TOneInstance* sender) { exists += sender == two; };
    two->Loaded();
    EXPECT_FALSE(two->OwnsMutex());
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(boxes.empty());

    EXPECT_TRUE(Load(renamed, "Autorun")->OwnsMutex()); // names compare with their case
    EXPECT_EQ(terminations, 1);

    delete one;
    EXPECT_TRUE(Load(later, "autorun")->OwnsMutex());
}

TEST_F(OneInstance, SecondComponentOnOneOwnerIsRefused)
{
    QWidget owner;
    owner.setObjectName("FormAutorun");
    new TOneInstance(&owner);
    try {
        TOneInstance duplicate(&owner);
        FAIL() << "no error raised";
    } catch (const EOneInstance& error) {
        EXPECT_STREQ(error.what(), "OneInstance component duplicated in FormAutorun");
    }
}

TEST_F(OneInstance, InformUserTexts)
{
    QWidget first, second, third;
    Load(first, "informed");
    auto* terminating = new TOneInstance(&second);
    terminating->ProgramFileName = "informed";
    terminating->InformUser = true;
    terminating->TerminateApplication = [this] { ++terminations; };
    terminating->Loaded();
    auto* staying = new TOneInstance(&third);
    staying->ProgramFileName = "informed";
    staying->InformUser = true;
    staying->Terminate = false;
    staying->TerminateApplication = [this] { ++terminations; };
    staying->Loaded();

    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Lorvane - Autorun");
    EXPECT_EQ(boxes[0].text,
        "Another instance of this application appears to be running. You must \r\n"
        "close any previous instances before continuing. ");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[1].text, "Another instance of this application appears to be running!");
    EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);
    EXPECT_EQ(terminations, 1);
}

// Both copies start with the application title "Lorvane - Autorun"; the first one's caption and
// application title are then what its autorun.inf made of them.
TEST_F(OneInstance, LaterCopyRaisesTheFirstWhenItsCaptionOrApplicationTitleIsThePriorTitle)
{
    const struct {
        QString caption, applicationTitle;
        bool raise, raised;
    } cases[] = {
        { "Lorvane 2", "Lorvane 2", true, false }, { "Lorvane - Autorun", "Lorvane - Autorun", false, false },
        { "Lorvane - Autorun", "Lorvane - Autorun", true, true },
        { "", "Lorvane - Autorun", true, true }, // autorun.inf not applied
    };
    QWidget first;
    Load(first, "raising");
    for (const auto& c : cases) {
        const std::string label = c.caption.toStdString() + (c.raise ? ", raising" : ", not raising");
        first.setWindowTitle(c.caption);
        first.showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.isMinimized(); }, 2000)) << label;
        SetApplicationTitle("Lorvane - Autorun");
        {
            QWidget second;
            Load(second, "raising", c.raise);
        }
        if (c.raise) {
            EXPECT_TRUE(ApplicationTitle().isEmpty()) << label; // the later copy drops its own title
        }
        SetApplicationTitle(c.applicationTitle);
        if (c.raised) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !first.isMinimized(); }, 5000)) << label;
        } else {
            QTest::qWait(300);
            EXPECT_TRUE(first.isMinimized()) << label;
        }
    }
}

TEST_F(OneInstance, ServerFailureIsReportedWithItsContext)
{
    // A socket path longer than the system allows cannot be listened on.
    QTemporaryDir base;
    const QString deep = base.filePath(QString(100, 'd'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", deep.toLocal8Bit());
    QWidget owner;
    TOneInstance* instance = Load(owner, "deep");
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_TRUE(instance->OwnsMutex());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].text.startsWith("Unable to create Mutex! An Exception was raised with the message : "))
        << boxes[0].text.toStdString();
    EXPECT_GT(boxes[0].text.size(), 70);
}

TEST_F(OneInstance, LockIsNeverTakenThroughALink)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    {
        QWidget owner;
        Load(owner, "linked");
    }
    const QStringList locks = QDir(runtime.path()).entryList({ "*.lock" }, QDir::Files);
    ASSERT_EQ(locks.size(), 1);
    const QString lock = runtime.filePath(locks[0]);
    const QString elsewhere = runtime.filePath("elsewhere");
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_TRUE(QFile::link(elsewhere, lock));

    QWidget owner;
    TOneInstance* instance = Load(owner, "linked");
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_FALSE(instance->OwnsMutex());
    EXPECT_FALSE(QFile::exists(elsewhere));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(
        boxes[0].text.startsWith("Unable to verify that Mutex already exists! An Exception was raised "
                                 "with the message : "));
}

} // namespace
