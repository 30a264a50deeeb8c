// Helpers of the start-up, main frame and document tests: a program folder of their own with the
// English library, and a record of the message boxes shown.
#pragma once

#include "app/message_box.h"
#include "app/tandrel_app.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

namespace test_support {

inline QString BuiltProgramFolder()
{
    return qEnvironmentVariable("TANDREL_PROGRAM_DIR");
}

inline QString EnglishLibraryPath()
{
    return BuiltProgramFolder() + QStringLiteral("/1033/TandrelResourceDll.so");
}

// Records every message box text and answers OK.
class MessageRecorder {
public:
    MessageRecorder()
    {
        SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
            texts.append(text);
            return QMessageBox::Ok;
        });
    }
    ~MessageRecorder() { SetMessageBoxHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    bool Saw(const QString& text) const { return texts.contains(text); }

    QStringList texts;
};

// A temporary program folder; language folders link to the built English library.
class ProgramFolder {
public:
    ProgramFolder() { EXPECT_TRUE(m_dir.isValid()); }

    QString Path() const { return m_dir.path() + QLatin1Char('/'); }

    // Folder lcid holding a link to the English library.
    void AddLanguage(int lcid) const
    {
        const QString folder = Path() + QString::number(lcid);
        QDir().mkpath(folder);
        QFile::link(EnglishLibraryPath(), folder + QStringLiteral("/TandrelResourceDll.so"));
    }
    // Folder lcid without a library.
    void AddEmptyLanguageFolder(int lcid) const { QDir().mkpath(Path() + QString::number(lcid)); }
    void AddManual(int lcid) const
    {
        QFile manual(Path() + QString::number(lcid) + QStringLiteral("/Manual.pdf"));
        EXPECT_TRUE(manual.open(QIODevice::WriteOnly));
        manual.write("%PDF-1.4\n");
    }

private:
    QTemporaryDir m_dir;
};

inline void SetLanguageSetting(std::uint32_t lcid)
{
    platform::CreateRegistryKey(platform::kSetupKey);
    auto key = platform::RegistryKey::Open(platform::kSetupKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetValue("Language", platform::RegType::Dword, &lcid, sizeof lcid));
}

inline void RemoveLanguageSetting()
{
    if (auto key = platform::RegistryKey::Open(platform::kSetupKey))
        key->DeleteValue("Language");
}

// Starts the application on a program folder; ExitInstance runs when the guard ends.
class StartedApp {
public:
    explicit StartedApp(const QString& programFolder, const QStringList& arguments = {})
    {
        theApp.SetProgramFolder(programFolder);
        started = theApp.InitInstance(arguments);
    }
    ~StartedApp()
    {
        theApp.ExitInstance();
        theApp.SetProgramFolder(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    StartedApp(const StartedApp&) = delete;
    StartedApp& operator=(const StartedApp&) = delete;

    bool started = false;
};

// One started application for a whole test suite (creating the frame holds the splash a second),
// in a program folder of its own with the English library, and a record of the message boxes.
class StartedAppSuite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_messages = new MessageRecorder;
        s_folder = new ProgramFolder;
        s_folder->AddLanguage(1033);
        s_app = new StartedApp(s_folder->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        delete s_folder;
        delete s_messages;
        s_app = nullptr;
        s_folder = nullptr;
        s_messages = nullptr;
    }

    static inline MessageRecorder* s_messages = nullptr;
    static inline ProgramFolder* s_folder = nullptr;
    static inline StartedApp* s_app = nullptr;
};

} // namespace test_support
