// A bench for the New Data Capture dialog: the started application (frame and templates), a
// device folder and port list of the test's own with recorder simulators on pseudo-terminals,
// and the message boxes answered and kept.
#pragma once

#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/progress.h"
#include "app/records.h"
#include "app/settings_store.h"
#include "app/tandrel_app.h"
#include "app/test_dialog_driver.h"
#include "app/test_startup_support.h"
#include "capture/capture_dialog.h"
#include "capture/device_identity.h"
#include "test_download_recorders.h"
#include "tools/recorder-sim/recorder_sim.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class CaptureDialogBench : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Start-up may warn about the screen size: answered, not kept.
        SetMessageBoxHook([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        s_folder = new test_support::ProgramFolder;
        s_folder->AddLanguage(1033);
        s_app = new test_support::StartedApp(s_folder->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        delete s_folder;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_app->started);
        frame = AfxGetMainWnd();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(m_dir.isValid());
        m_devDir = m_dir.filePath(QStringLiteral("dev")).toStdString();
        m_portList = m_dir.filePath(QStringLiteral("ports")).toStdString();
        ListPorts({});
        setenv("TANDREL_DEV_DIR", m_devDir.c_str(), 1);
        setenv("TANDREL_PORT_LIST", m_portList.c_str(), 1);
        WriteSetting(QStringLiteral("DefaultCOM"), QString());
        g_bSerialLink = 1;
        SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
        frame->OnCloseData();
        ClearRecordingStores();
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        for (auto& recorder : m_recorders)
            recorder->Stop();
        unsetenv("TANDREL_DEV_DIR");
        unsetenv("TANDREL_PORT_LIST");
        g_bSerialLink = 1;
        if (frame)
            frame->OnCloseData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ClearRecordingStores();
    }

    // A recorder on a pseudo-terminal named ttyUSB0, listed as a bridge port.
    recsim::RecorderSim& AddRecorder(const recsim::RecorderConfig& config, const recsim::Faults& faults = {})
    {
        auto recorder = std::make_unique<recsim::RecorderSim>(config);
        EXPECT_TRUE(recorder->StartPty());
        EXPECT_TRUE(recorder->CreateDeviceFolder(m_devDir, "ttyUSB0"));
        recorder->SetFaults(faults);
        ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB0)" });
        m_recorders.push_back(std::move(recorder));
        return *m_recorders.back();
    }
    void ListPorts(const std::vector<std::string>& friendlyNames)
    {
        ASSERT_TRUE(recsim::RecorderSim::WritePortList(m_portList, friendlyNames));
    }

    // Runs New Data Capture as the menu does; act runs once the dialog is open, and the dialog
    // is cancelled afterwards if act left it open.
    void RunNewDataCapture(std::function<void(CDlgChooseType&)> act)
    {
        bool acted = false;
        WhenOpen<CDlgChooseType>([&](CDlgChooseType& dialog) {
            acted = true;
            act(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        theApp.OnNewDataCapture();
        EXPECT_TRUE(acted) << "the dialog did not open";
    }

    static QStringList ListLines(const CDlgChooseType& dialog)
    {
        QStringList lines;
        for (int i = 0; i < dialog.m_listInfo->count(); ++i)
            lines << dialog.m_listInfo->item(i)->text();
        return lines;
    }
    static bool WaitForDownloadEnd(CDlgChooseType& dialog, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] { return GetDlgItemText(&dialog, IDC_START) == QStringLiteral("Done"); }, timeoutMs);
    }
    static bool Enabled(CDlgChooseType& dialog, int id) { return GetDlgItem(&dialog, id)->isEnabled(); }

    static std::vector<SampleRecord> CurrentRecording() { return { g_Samples, g_Samples + g_nSampleCount }; }

    CMainFrame* frame = nullptr;
    QStringList messages;
    QTemporaryDir m_dir;
    std::string m_devDir;
    std::string m_portList;
    std::vector<std::unique_ptr<recsim::RecorderSim>> m_recorders;

    static inline test_support::ProgramFolder* s_folder = nullptr;
    static inline test_support::StartedApp* s_app = nullptr;
};
