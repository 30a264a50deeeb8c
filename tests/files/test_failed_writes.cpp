// Every file the program writes (the saved recording, the text export, the event report and the
// workbook) over an existing file keeps that file byte for byte when the write fails: on a full
// disk, part-way through, in a folder that cannot be written and in a folder that does not exist.
// Each failure shows "Can't create the file", leaves no temporary file and stores no patient record.
//
// The disk is a real one where the test may make it (as root): a small tmpfs, mounted in a private
// mount namespace of the test's main thread, filled to the last page or remounted read-only. Where
// it may not, a full disk is a write that fails with ENOSPC part-way: the program's own writes are
// routed through a wrapped write() (linker option --wrap=write) that lets through only the bytes
// left "free", and an unwritable folder is one without write permission.
#include "app/main_frame.h"
#include "app/patient_store.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "app/test_startup_support.h"
#include "files/file_dialog.h"
#include "platform/registry.h"
#include "support/file_contents.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

using test_support::ReadAll;
using test_support::WriteAll;

// Bytes the simulated disk still takes; negative while it is not armed.
std::atomic<long long> g_simulatedFree { -1 };

} // namespace

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size)
{
    const long long free = g_simulatedFree.load();
    if (free < 0)
        return __real_write(fd, data, size);
    if (free == 0) {
        errno = ENOSPC;
        return -1;
    }
    const size_t allowed = std::min<size_t>(size, static_cast<size_t>(free));
    const ssize_t written = __real_write(fd, data, allowed);
    if (written > 0)
        g_simulatedFree -= written;
    return written;
}

using namespace test_support;

namespace {

constexpr std::size_t kDiskSize = 512 * 1024;
constexpr std::size_t kPage = 4096;

// Mounts made from here on are this thread's alone and never reach the rest of the machine.
bool EnterPrivateMountNamespace()
{
    static const bool entered = [] {
        if (qEnvironmentVariableIsSet("TANDREL_TEST_SIMULATED_DISK"))
            return false;
        return ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return entered;
}

class SmallDisk {
public:
    SmallDisk()
    {
        if (!m_folder.isValid())
            return;
        m_real = EnterPrivateMountNamespace()
            && ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                   ("size=" + std::to_string(kDiskSize) + ",mode=0700").c_str())
                == 0;
    }
    ~SmallDisk()
    {
        g_simulatedFree = -1;
        if (m_real)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
        else
            QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool IsReal() const { return m_real; }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }
    QStringList Files() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Leaves exactly free bytes of the disk (a multiple of the page size) to the next command.
    void Fill(std::size_t free)
    {
        m_free = free;
        m_full = true;
        if (!m_real)
            return;
        const QByteArray filler = QFile::encodeName(FilePath(QStringLiteral("filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> page(kPage, 'f');
        off_t size = 0;
        for (ssize_t n; (n = __real_write(fd, page.data(), page.size())) > 0;)
            size += n;
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(::ftruncate(fd, size - static_cast<off_t>(free)), 0);
        ::close(fd);
        struct statvfs disk { };
        ASSERT_EQ(::statvfs(QFile::encodeName(m_folder.path()).constData(), &disk), 0);
        EXPECT_EQ(disk.f_bavail * disk.f_frsize, free);
    }

    // False where the folder cannot be made unwritable (root without a real disk).
    bool MakeReadOnly()
    {
        if (m_real)
            return ::mount(nullptr, QFile::encodeName(m_folder.path()).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr)
                == 0;
        QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::ExeOwner);
        return ::access(QFile::encodeName(m_folder.path()).constData(), W_OK) != 0;
    }

    // The simulated disk takes only its free bytes while a command runs.
    void BeginCommand() const
    {
        if (!m_real && m_full)
            g_simulatedFree = static_cast<long long>(m_free);
    }
    void EndCommand() const { g_simulatedFree = -1; }

private:
    QTemporaryDir m_folder;
    bool m_real = false;
    bool m_full = false;
    std::size_t m_free = 0;
};

// 3,000 samples of recording 4: SpO2 drops from 97 to 90 every 15 seconds, 200 desaturation events,
// so that every output is larger than a page.
void LoadRecordingWithManyEvents()
{
    for (int i = 0; i < 3000; ++i) {
        SampleRecord& sample = g_Samples[i];
        sample = {};
        sample.id = 4;
        sample.year = 10, sample.month = 7, sample.day = 21;
        sample.hour = static_cast<std::uint8_t>(10 + i / 3600);
        sample.minute = static_cast<std::uint8_t>(i / 60 % 60);
        sample.second = static_cast<std::uint8_t>(i % 60);
        sample.spo2 = i % 15 < 5 ? 97 : 90;
        sample.pulseRate = 72;
    }
    g_nSampleCount = 3000;
    g_CurPatient = {};
    g_CurPatient.id = 4;
    SetFieldText(g_CurPatient.name, QStringLiteral("Full Disk"));
}

// A stand-in spreadsheet converter on the search path: its workbook is 40 KiB.
class StandInConverter {
public:
    StandInConverter()
        : m_searchPath(qgetenv("PATH"))
    {
        const QString script = m_folder.filePath(QStringLiteral("soffice"));
        WriteAll(script,
            "#!/bin/sh\n"
            "out=''; prev=''\n"
            "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; done\n"
            "{ printf '\\320\\317\\021\\340\\241\\261\\032\\341'; head -c 40960 /dev/zero; } > "
            "\"$out/sheet.xls\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_searchPath);
    }
    ~StandInConverter() { qputenv("PATH", m_searchPath); }
    StandInConverter(const StandInConverter&) = delete;
    StandInConverter& operator=(const StandInConverter&) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_searchPath;
};

enum class Output { SavedRecording, TextExport, EventReport, Workbook };
enum class Failure { None, FullDisk, FullPartWay, ReadOnlyFolder, MissingFolder };

const char* Name(Output output)
{
    switch (output) {
    case Output::SavedRecording:
        return "r.dat";
    case Output::TextExport:
        return "r.txt";
    case Output::EventReport:
        return "events.txt";
    case Output::Workbook:
        return "r.xls";
    }
    return "";
}

const char* Name(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return "room enough";
    case Failure::FullDisk:
        return "full disk";
    case Failure::FullPartWay:
        return "full part-way";
    case Failure::ReadOnlyFolder:
        return "unwritable folder";
    case Failure::MissingFolder:
        return "missing folder";
    }
    return "";
}

class FailedWritesTest : public StartedAppSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kPatientKey));
        SetFileDialogHook([this](const FileDialogRequest&) { return answer; });
    }
    void TearDown() override
    {
        SetFileDialogHook({});
        frame->OnCloseData();
        ClearRecordingStores();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    void Run(Output output)
    {
        if (output == Output::EventReport)
            frame->OnEventReport();
        else
            frame->OnSaveData();
    }

    static bool PatientStored(int index)
    {
        PatientRecord record {};
        return ReadPatientRecord(index, record) == 1;
    }

    static void ForgetPatient(int index)
    {
        if (auto key = platform::RegistryKey::Open(platform::kPatientKey))
            key->DeleteValue(std::to_string(index));
        g_IdState[static_cast<std::size_t>(index)].infoStored = 0;
    }

    CMainFrame* frame = nullptr;
    std::optional<QString> answer;
};

TEST_F(FailedWritesTest, FailedWriteKeepsTheOldFileAndStoresNoPatient)
{
    const StandInConverter converter;
    const QByteArray oldFile = QByteArray("an older file of the same name, kept whole\n").repeated(50);
    bool reported = false;
    for (const Output output :
        { Output::SavedRecording, Output::TextExport, Output::EventReport, Output::Workbook }) {
        for (const Failure failure : { Failure::None, Failure::FullDisk, Failure::FullPartWay,
                 Failure::ReadOnlyFolder, Failure::MissingFolder }) {
            const std::string what = std::string(Name(output)) + ", " + Name(failure);
            SmallDisk disk;
            if (!reported) {
                std::cout << (disk.IsReal() ? "Full disk: a real tmpfs in a private mount namespace\n"
                                            : "Full disk: simulated, write() fails with ENOSPC part-way\n");
                reported = true;
            }
            const QString name = QString::fromLatin1(Name(output));
            const QString path = failure == Failure::MissingFolder
                ? disk.FilePath(QStringLiteral("gone/") + name)
                : disk.FilePath(name);
            if (failure != Failure::MissingFolder)
                WriteAll(path, oldFile);
            if (failure == Failure::FullDisk)
                disk.Fill(0);
            if (failure == Failure::FullPartWay)
                disk.Fill(kPage);
            if (failure == Failure::ReadOnlyFolder && !disk.MakeReadOnly()) {
                std::cout << what << ": skipped, the folder cannot be made unwritable here\n";
                continue;
            }
            const QStringList filesBefore = disk.Files();
            LoadRecordingWithManyEvents();
            frame->m_bNoData = 0;
            ForgetPatient(3);
            s_messages->texts.clear();
            answer = path;

            disk.BeginCommand();
            Run(output);
            disk.EndCommand();

            const bool savesData = output != Output::EventReport;
            if (failure == Failure::None) {
                EXPECT_TRUE(s_messages->texts.isEmpty())
                    << what << ": " << s_messages->texts.join('|').toStdString();
                EXPECT_NE(ReadAll(path), oldFile) << what;
                EXPECT_GT(ReadAll(path).size(), static_cast<qsizetype>(kPage)) << what;
                EXPECT_EQ(PatientStored(3), savesData) << what;
                EXPECT_EQ(disk.Files(), filesBefore) << what;
                continue;
            }
            EXPECT_EQ(s_messages->texts, QStringList { QStringLiteral("Can't create the file") }) << what;
            if (failure == Failure::MissingFolder)
                EXPECT_FALSE(QFile::exists(path)) << what;
            else
                EXPECT_EQ(ReadAll(path), oldFile) << what;
            EXPECT_EQ(disk.Files(), filesBefore) << what; // no temporary file left behind
            EXPECT_FALSE(PatientStored(3)) << what;
            EXPECT_EQ(g_IdState[3].infoStored, 0) << what;
        }
    }
}

} // namespace
