// A bench for the connection routines: recorder simulators on pseudo-terminals published in a
// device folder of the test's own, a port list, the settings key, and the message boxes caught.
#pragma once

#include "app/message_box.h"
#include "app/settings_store.h"
#include "capture/device_identity.h"
#include "capture/device_link.h"
#include "platform/registry.h"
#include "tools/recorder-sim/recorder_sim.h"

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class LinkBench : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(platform::CreateRegistryKey(platform::kSetupKey));
        WriteSetting(QStringLiteral("DefaultCOM"), QString());
        m_devDir = m_dir.filePath(QStringLiteral("dev")).toStdString();
        m_portList = m_dir.filePath(QStringLiteral("ports")).toStdString();
        ListPorts({});
        setenv("TANDREL_DEV_DIR", m_devDir.c_str(), 1);
        setenv("TANDREL_PORT_LIST", m_portList.c_str(), 1);
        g_bSerialLink = 1;
        SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
            m_messages.append(text);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        m_link.m_com.Close();
        for (auto& recorder : m_recorders)
            recorder->Stop();
        unsetenv("TANDREL_DEV_DIR");
        unsetenv("TANDREL_PORT_LIST");
    }

    // A recorder on a pseudo-terminal that the device folder names portName.
    recsim::RecorderSim& AddRecorder(const std::string& portName, const recsim::RecorderConfig& config = {})
    {
        auto recorder = std::make_unique<recsim::RecorderSim>(config);
        EXPECT_TRUE(recorder->StartPty());
        EXPECT_TRUE(recorder->CreateDeviceFolder(m_devDir, portName));
        m_recorders.push_back(std::move(recorder));
        return *m_recorders.back();
    }
    void ListPorts(const std::vector<std::string>& friendlyNames)
    {
        ASSERT_TRUE(recsim::RecorderSim::WritePortList(m_portList, friendlyNames));
    }
    // The capture dialog's start: the ports enumerated once, the remembered port read.
    void OpenDialog()
    {
        m_link.EnumeratePorts();
        m_link.m_strPort = ReadSettingText(QStringLiteral("DefaultCOM"));
    }
    static std::vector<recsim::LogEntry> CommandsOf(const recsim::RecorderSim& recorder, std::uint8_t command)
    {
        std::vector<recsim::LogEntry> entries;
        for (const recsim::LogEntry& entry : recorder.Log()) {
            if (entry.command == command)
                entries.push_back(entry);
        }
        return entries;
    }
    static long long MsBetween(const recsim::LogEntry& first, const recsim::LogEntry& second)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(second.when - first.when).count();
    }

    // Each gap between consecutive commands is about its expected length: never shorter, and
    // longer by a margin that a slow machine stays within.
    static void ExpectGaps(
        const std::vector<recsim::LogEntry>& commands, const std::vector<long long>& expectedMs)
    {
        ASSERT_EQ(commands.size(), expectedMs.size() + 1);
        for (std::size_t i = 0; i < expectedMs.size(); ++i) {
            const long long gap = MsBetween(commands[i], commands[i + 1]);
            EXPECT_GE(gap, expectedMs[i] - 15) << "before command " << i + 1;
            EXPECT_LE(gap, expectedMs[i] + 600) << "before command " << i + 1;
        }
    }

    QTemporaryDir m_dir;
    std::string m_devDir;
    std::string m_portList;
    std::vector<std::unique_ptr<recsim::RecorderSim>> m_recorders;
    QStringList m_messages;
    CDeviceLink m_link;
};
