// Stop and Cancel pressed while the capture dialog downloads: both threads end at once, no
// frame is requested after the stop command, the stop command goes out twice about 500 ms
// apart, and no message or end of download follows.
#include "test_capture_dialog_fixture.h"
#include "test_download_tsan.h"

namespace {

using protocol::CmdRequestFrame;
using protocol::CmdStop;

struct StopCase {
    std::string name;
    int button;
    bool closes;
};

class CaptureStop : public CaptureDialogBench, public testing::WithParamInterface<StopCase> { };

TEST_P(CaptureStop, EndsTheDownloadAtOnceAndStopsTheRecorder)
{
    recsim::Faults slow;
    slow.delays[CmdRequestFrame] = std::chrono::milliseconds(60);
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 5, { { 1, 200 } }), slow);

    RunNewDataCapture([&](CDlgChooseType& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.m_progress->GetPos() >= 3; }, 10000));
        EXPECT_TRUE(Enabled(dialog, IDC_STOP));
        EXPECT_FALSE(Enabled(dialog, IDC_START));
        EXPECT_FALSE(Enabled(dialog, IDC_DELETE_DATA));
        EXPECT_FALSE(Enabled(dialog, IDC_SET_DATE_AND_TIME));

        ClickButton(&dialog, GetParam().button);

        EXPECT_FALSE(dialog.IsDownloadRunning());
        EXPECT_EQ(dialog.isVisible(), !GetParam().closes);
        QTest::qWait(300);
        EXPECT_EQ(dialog.m_listInfo->count(), 0) << "no end of download was handled";
        EXPECT_EQ(GetDlgItemText(&dialog, IDC_START), QStringLiteral("Start"));
        EXPECT_EQ(dialog.m_progress->GetPos(), 0);
        if (!GetParam().closes) {
            EXPECT_TRUE(Enabled(dialog, IDC_START));
            EXPECT_FALSE(Enabled(dialog, IDC_STOP));
            EXPECT_TRUE(Enabled(dialog, IDC_DELETE_DATA));
            EXPECT_TRUE(Enabled(dialog, IDC_SET_DATE_AND_TIME));
        }
    });

    EXPECT_EQ(messages, QStringList { QStringLiteral("Connect succeed! Total 40 Frames!") });
    const auto stops = StopCommands(recorder);
    ASSERT_EQ(stops.size(), 2u);
    const auto gap
        = std::chrono::duration_cast<std::chrono::milliseconds>(stops[1].when - stops[0].when).count();
    EXPECT_GE(gap, 480);
    EXPECT_LE(gap, 1500);
    EXPECT_TRUE(NoRequestAfterTheStop(recorder));
    EXPECT_LT(g_nIdSampleCount[0], 200);
    EXPECT_EQ(frame->m_nDisplayMode, 0);
    EXPECT_EQ(g_nSampleCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, CaptureStop,
    testing::Values(StopCase { "Stop", IDC_STOP, false }, StopCase { "Cancel", IDCANCEL, true }),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST_F(CaptureDialogBench, StartAfterAStopDownloadsAfresh)
{
    recsim::Faults slow;
    slow.delays[CmdRequestFrame] = std::chrono::milliseconds(30);
    const recsim::RecorderConfig config = RecorderWith(2, 10, { { 1, 60 }, { 2, 5 } });
    recsim::RecorderSim& recorder = AddRecorder(config, slow);

    RunNewDataCapture([&](CDlgChooseType& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.m_progress->GetPos() >= 2; }, 10000));
        ClickButton(&dialog, IDC_STOP);
        EXPECT_EQ(dialog.m_listInfo->count(), 0);
        recorder.ClearLog();

        ClickButton(&dialog, IDC_START);
        ASSERT_TRUE(WaitForDownloadEnd(dialog));
        EXPECT_EQ(ListLines(dialog),
            QStringList({ QStringLiteral("ID   1     total         60 Groups"),
                QStringLiteral("ID   2     total          5 Groups") }));
        dialog.m_listInfo->setCurrentRow(1);
        ClickButton(&dialog, IDC_START);
    });

    EXPECT_EQ(RequestedFrames(recorder), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(CurrentRecording(), config.recordings.at(2));
    EXPECT_EQ(messages,
        QStringList({ QStringLiteral("Connect succeed! Total 7 Frames!"),
            QStringLiteral("Connect succeed! Total 7 Frames!") }));
}

} // namespace
