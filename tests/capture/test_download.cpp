// The download engine against the recorder simulator on a pseudo-terminal: whole downloads,
// silences with their re-requests and time-out, end words, an empty announcement, and stop
// requests that end both threads without a message or a post.
#include "app/messages.h"
#include "app/records.h"
#include "capture/download.h"
#include "capture/protocol.h"
#include "test_connection_fixture.h"
#include "test_download_recorders.h"
#include "test_download_tsan.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <ctime>
#include <memory>
#include <thread>

namespace {

using protocol::CmdRequestFrame;
using protocol::CmdStop;

// Receives the engine's posts and notes them, with the message boxes, in one journal.
class PostJournal : public QObject {
public:
    explicit PostJournal(QStringList& journal)
        : m_journal(journal)
    {
    }
    bool done = false;
    int lastProgress = -1;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == WindowMessageEvent::EventType(UM_CAPTURE_PROGRESS)) {
            lastProgress = static_cast<int>(static_cast<WindowMessageEvent*>(event)->wParam());
            m_journal << QStringLiteral("progress %1").arg(lastProgress);
            return true;
        }
        if (event->type() == WindowMessageEvent::EventType(UM_CAPTURE_DONE)) {
            done = true;
            m_journal << QStringLiteral("done");
            return true;
        }
        return QObject::event(event);
    }

private:
    QStringList& m_journal;
};

class DownloadBench : public LinkBench {
protected:
    void SetUp() override
    {
        LinkBench::SetUp();
        ClearRecordingStores();
        SetMessageBoxHook([this](const QString& text, QMessageBox::StandardButtons) {
            // A download thread hands its message to the user-interface thread.
            const bool onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            m_journal << QStringLiteral("box ") + text
                    + (onUiThread ? QString() : QStringLiteral(" off the ui thread"));
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        m_engine.reset();
        LinkBench::TearDown();
        ClearRecordingStores();
    }

    // A connected recorder on ttyUSB0 and an engine for it, not started.
    recsim::RecorderSim& Connect(const recsim::RecorderConfig& config, const recsim::Faults& faults = {})
    {
        recsim::RecorderSim& recorder = AddRecorder("ttyUSB0", config);
        recorder.SetFaults(faults);
        ListPorts({ "CP2102 USB to UART Bridge Controller (ttyUSB0)" });
        OpenDialog();
        m_link.ConnectDevice();
        EXPECT_EQ(m_link.m_nLinkState, kLinkConnected);
        recorder.ClearLog();
        m_engine = std::make_unique<CDownloadEngine>(m_link, &m_window);
        return recorder;
    }
    bool RunToTheEnd(int timeoutMs = 30000)
    {
        m_engine->StartDownload();
        const bool ended = QTest::qWaitFor([this] { return m_window.done; }, timeoutMs);
        m_engine->EndDownloadThreads(CDownloadEngine::JoinOrder::RequesterFirst);
        return ended;
    }
    static std::vector<SampleRecord> Stored(int id) { return g_pIdSamples[static_cast<std::size_t>(id - 1)]; }

    QStringList m_journal;
    PostJournal m_window { m_journal };
    std::unique_ptr<CDownloadEngine> m_engine;
};

double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

QStringList Progress(int from, int to)
{
    QStringList posts;
    for (int i = from; i <= to; ++i)
        posts << QStringLiteral("progress %1").arg(i);
    return posts;
}

TEST_F(DownloadBench, EveryAnnouncedFrameIsRequestedOnceAndStoredById)
{
    const recsim::RecorderConfig config = RecorderWith(2, 50, { { 1, 120 }, { 3, 7 } });
    recsim::RecorderSim& recorder = Connect(config);
    ASSERT_EQ(m_link.m_nFramesAnnounced, 3);

    ASSERT_TRUE(RunToTheEnd());

    EXPECT_EQ(Stored(1), config.recordings.at(1));
    EXPECT_EQ(Stored(3), config.recordings.at(3));
    EXPECT_EQ(g_nIdSampleCount[0], 120);
    EXPECT_EQ(g_nIdSampleCount[2], 7);
    EXPECT_EQ(RequestedFrames(recorder), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(m_journal, Progress(1, 3) << QStringLiteral("progress 3") << QStringLiteral("done"));
    EXPECT_FALSE(m_engine->IsDownloadRunning());
}

// The requester asks for the next frame only once the previous one is complete: the recorder
// is never asked more than one frame ahead.
TEST_F(DownloadBench, EachRequestWaitsForThePreviousFrame)
{
    recsim::Faults late;
    late.delays[CmdRequestFrame] = std::chrono::milliseconds(150);
    recsim::RecorderSim& recorder = Connect(RecorderWith(2, 5, { { 1, 20 } }), late);

    ASSERT_TRUE(RunToTheEnd());

    const auto requests
        = LogEntriesWhere(recorder, [](const recsim::LogEntry& e) { return e.command == CmdRequestFrame; });
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(MsBetween(requests[i - 1], requests[i]), 145) << "request " << i;
    EXPECT_EQ(g_nIdSampleCount[0], 20);
}

// The frame number of a request on the serial link: low byte first for type 3 only.
TEST_F(DownloadBench, FrameRequestsCarryTheFrameNumberInTheOrderOfTheDeviceType)
{
    for (const int deviceType : { 1, 2, 3 }) {
        ClearRecordingStores();
        m_window.done = false;
        const recsim::RecorderConfig config = RecorderWith(deviceType, 2, { { 2, 6 } });
        recsim::RecorderSim& recorder = Connect(config);
        ASSERT_TRUE(RunToTheEnd()) << deviceType;
        const auto requests = LogEntriesWhere(
            recorder, [](const recsim::LogEntry& e) { return e.command == CmdRequestFrame; });
        ASSERT_EQ(requests.size(), 3u) << deviceType;
        const protocol::Command expected = deviceType == 3 ? protocol::BuildCommand(CmdRequestFrame, 1, 0)
                                                           : protocol::BuildCommand(CmdRequestFrame, 0, 1);
        EXPECT_EQ(requests[1].bytes, expected) << deviceType;
        EXPECT_EQ(Stored(2), config.recordings.at(2)) << deviceType;
        m_engine.reset();
        m_link.StopLink();
        recorder.Stop();
    }
}

TEST_F(DownloadBench, StrayByteBeforeAFrameCostsNeitherDataNorARequest)
{
    const recsim::RecorderConfig config = RecorderWith(2, 10, { { 2, 30 } });
    recsim::Faults faults;
    faults.strayByteBeforeFrame = { 1, 2 };
    recsim::RecorderSim& recorder = Connect(config, faults);

    ASSERT_TRUE(RunToTheEnd());

    EXPECT_EQ(Stored(2), config.recordings.at(2));
    EXPECT_EQ(RequestedFrames(recorder), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
}

struct SilenceCase {
    int deviceType;
    long long silenceMs; // 51 polls of more than the pace
};

class DownloadSilence : public DownloadBench, public testing::WithParamInterface<SilenceCase> { };

TEST_P(DownloadSilence, OneSilenceIsAskedAgainAndTheDownloadCompletes)
{
    const recsim::RecorderConfig config = RecorderWith(GetParam().deviceType, 10, { { 4, 60 } });
    recsim::Faults faults;
    faults.silences.push_back({ CmdRequestFrame, 3, 0, 1 });
    recsim::RecorderSim& recorder = Connect(config, faults);

    ASSERT_TRUE(RunToTheEnd());

    const auto asked = RequestsOfFrame(recorder, 3);
    ASSERT_EQ(asked.size(), 2u);
    const long long gap = MsBetween(asked[0], asked[1]);
    EXPECT_GE(gap, GetParam().silenceMs - 5);
    EXPECT_LE(gap, GetParam().silenceMs + 1500);
    EXPECT_EQ(Stored(4), config.recordings.at(4));
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
    EXPECT_EQ(m_journal.back(), QStringLiteral("done"));
}

INSTANTIATE_TEST_SUITE_P(
    Paces, DownloadSilence, testing::Values(SilenceCase { 2, 459 }, SilenceCase { 1, 306 }));

TEST_F(DownloadBench, SilenceAfterTheFirstFrameEndsWithTheTimeOutAfterFourRequests)
{
    const recsim::RecorderConfig config = RecorderWith(2, 10, { { 5, 100 } });
    recsim::Faults faults;
    faults.silences.push_back({ CmdRequestFrame, 1, 0, 100 });
    recsim::RecorderSim& recorder = Connect(config, faults);

    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunToTheEnd());
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    // Two seconds of empty polls: a receiver that waited for its pace by spinning would keep a
    // processor busy the whole time.
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.5 * wall.count());

    const auto asked = RequestsOfFrame(recorder, 1);
    ASSERT_EQ(asked.size(), 5u) << "the request and four re-requests";
    for (std::size_t i = 1; i < asked.size(); ++i)
        EXPECT_GE(MsBetween(asked[i - 1], asked[i]), 454) << i;
    EXPECT_EQ(RequestedFrames(recorder).size(), 5u + 1u);
    EXPECT_EQ(Stored(5),
        std::vector<SampleRecord>(config.recordings.at(5).begin(), config.recordings.at(5).begin() + 10));
    // The message first, then the two posts; the bar is filled to the announced count.
    EXPECT_EQ(m_journal,
        QStringList({ QStringLiteral("progress 1"), QStringLiteral("box Read data timeout,please retry"),
            QStringLiteral("progress 10"), QStringLiteral("done") }));
}

TEST_F(DownloadBench, ThreeEarlySilencesAndOneLateEndAtTheFourth)
{
    const recsim::RecorderConfig config = RecorderWith(2, 10, { { 6, 100 } });
    recsim::Faults faults;
    for (const int frame : { 1, 2, 3, 7 })
        faults.silences.push_back({ CmdRequestFrame, frame, 0, 1 });
    recsim::RecorderSim& recorder = Connect(config, faults);

    ASSERT_TRUE(RunToTheEnd());

    EXPECT_EQ(RequestedFrames(recorder), (std::vector<int> { 0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 7 }));
    EXPECT_EQ(g_nIdSampleCount[5], 70);
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")),
        QStringList { QStringLiteral("box Read data timeout,please retry") });
    EXPECT_EQ(m_journal.back(), QStringLiteral("done"));
}

class DownloadEndWord : public DownloadBench, public testing::WithParamInterface<std::uint16_t> { };

TEST_P(DownloadEndWord, EndWordAfterHalfTheFramesEndsWithoutAMessage)
{
    recsim::RecorderConfig config = RecorderWith(2, 10, { { 2, 50 } });
    config.framesAnnounced = 10;
    config.lastFrameWord = GetParam();
    recsim::RecorderSim& recorder = Connect(config);

    ASSERT_TRUE(RunToTheEnd(5000)) << "ended by the word, not by a silence";

    EXPECT_EQ(Stored(2), config.recordings.at(2));
    const std::vector<int> frames = RequestedFrames(recorder);
    ASSERT_GE(frames.size(), 5u);
    EXPECT_LE(frames.size(), 6u) << "at most the request the last frame released";
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], static_cast<int>(i)) << "no frame asked twice";
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
    EXPECT_EQ(m_journal.mid(m_journal.size() - 2),
        QStringList({ QStringLiteral("progress 10"), QStringLiteral("done") }));
}

INSTANTIATE_TEST_SUITE_P(
    Words, DownloadEndWord, testing::Values(protocol::kEndWordLast, protocol::kEndWordStop));

TEST_F(DownloadBench, LastFrameWithTheEndWordArrivingInPiecesKeepsEveryRecord)
{
    const recsim::RecorderConfig config = RecorderWith(2, 50, { { 1, 120 } });
    recsim::Faults faults;
    faults.splits[CmdRequestFrame] = { 4, std::chrono::milliseconds(40) };
    recsim::RecorderSim& recorder = Connect(config, faults);

    ASSERT_TRUE(RunToTheEnd());

    EXPECT_EQ(Stored(1), config.recordings.at(1)) << "the 20 records of the last frame came in several polls";
    EXPECT_EQ(RequestedFrames(recorder), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
}

TEST_F(DownloadBench, EndFrameCutShortEndsAfterOneSilenceWithoutAskingAgain)
{
    // The end word arrives, then the rest of its frame never does: the length field promises
    // more data than the recorder sends.
    recsim::RecorderConfig config = RecorderWith(2, 10, { { 1, 10 } });
    config.framesAnnounced = 3;
    recsim::Faults faults;
    faults.lengthFields[CmdRequestFrame] = 4000;
    recsim::RecorderSim& recorder = Connect(config, faults);

    ASSERT_TRUE(RunToTheEnd(5000));

    EXPECT_EQ(RequestedFrames(recorder), (std::vector<int> { 0 }));
    EXPECT_EQ(m_journal, QStringList({ QStringLiteral("progress 3"), QStringLiteral("done") }));
}

TEST_F(DownloadBench, NothingAnnouncedEndsAtOnceWithoutARequest)
{
    recsim::RecorderConfig config = RecorderWith(2, 10, { { 1, 10 } });
    config.framesAnnounced = 0;
    config.countB = 4;
    recsim::RecorderSim& recorder = Connect(config);

    ASSERT_TRUE(RunToTheEnd(2000));

    EXPECT_EQ(recorder.CountOf(CmdRequestFrame), 0);
    EXPECT_EQ(m_journal, QStringList({ QStringLiteral("progress 0"), QStringLiteral("done") }));
    EXPECT_EQ(g_nIdSampleCount[0], 0);
}

// On the Bluetooth link the frame number goes high byte first whatever the device type, and
// the receiver reads through the library. (A silence there lasts 51 reads of the library's
// longest wait, so none is simulated.)
TEST_F(DownloadBench, BluetoothLinkRequestsHighByteFirstAndReadsThroughTheLibrary)
{
    const std::string endpoint = m_dir.filePath(QStringLiteral("link")).toStdString();
    recsim::RecorderConfig config = RecorderWith(3, 4, { { 8, 12 } });
    auto recorder = std::make_unique<recsim::RecorderSim>(config);
    ASSERT_TRUE(recorder->StartSocket(endpoint));
    setenv("WISTOLINK_ENDPOINT", endpoint.c_str(), 1);
    g_bSerialLink = 0;
    m_link.ConnectDevice();
    ASSERT_EQ(m_link.m_nLinkState, kLinkConnected);
    recorder->ClearLog();
    m_engine = std::make_unique<CDownloadEngine>(m_link, &m_window);

    const bool ended = RunToTheEnd();
    g_bSerialLink = 1;
    unsetenv("WISTOLINK_ENDPOINT");

    ASSERT_TRUE(ended);
    EXPECT_EQ(Stored(8), config.recordings.at(8));
    EXPECT_EQ(RequestedFrames(*recorder), (std::vector<int> { 0, 1, 2 }));
    const auto requests = RequestsOfFrame(*recorder, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, protocol::BuildCommand(CmdRequestFrame, 0, 1));
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
    m_engine.reset();
    recorder->Stop();
}

// A download that goes on for a while: every frame answered 60 ms late.
recsim::RecorderConfig SlowRecorder()
{
    return RecorderWith(2, 5, { { 1, 200 } });
}

recsim::Faults SlowAnswers()
{
    recsim::Faults faults;
    faults.delays[CmdRequestFrame] = std::chrono::milliseconds(60);
    return faults;
}

TEST_F(DownloadBench, StopRequestEndsBothThreadsWithoutAMessageOrAPost)
{
    recsim::RecorderSim& recorder = Connect(SlowRecorder(), SlowAnswers());
    m_engine->StartDownload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.lastProgress >= 3; }, 10000));

    m_engine->EndDownloadThreads(CDownloadEngine::JoinOrder::RequesterFirst);
    EXPECT_FALSE(m_engine->IsDownloadRunning());
    const QStringList journalAtStop = m_journal;
    m_link.StopLink();
    QTest::qWait(200);

    EXPECT_EQ(m_journal.size(), journalAtStop.size()) << "a post of the stopped receiver was handled";
    EXPECT_FALSE(m_window.done);
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
    const auto stops = StopCommands(recorder);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_GE(MsBetween(stops[0], stops[1]), 480);
    EXPECT_LE(MsBetween(stops[0], stops[1]), 1500);
    EXPECT_TRUE(NoRequestAfterTheStop(recorder));
    EXPECT_LT(g_nIdSampleCount[0], 200);
}

TEST_F(DownloadBench, DestroyingTheEngineEndsARunningDownload)
{
    recsim::RecorderSim& recorder = Connect(SlowRecorder(), SlowAnswers());
    m_engine->StartDownload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.lastProgress >= 2; }, 10000));

    m_engine.reset();
    const int requests = recorder.CountOf(CmdRequestFrame);
    QTest::qWait(300);

    EXPECT_EQ(recorder.CountOf(CmdRequestFrame), requests);
    EXPECT_FALSE(m_window.done);
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
}

// Stops the download the moment a download thread's message reaches the user-interface thread,
// before the message is shown.
class StopOnThreadMessage : public QObject {
public:
    explicit StopOnThreadMessage(CDownloadEngine& engine)
        : m_engine(engine)
    {
    }
    bool stopped = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && !stopped) {
            m_engine.EndDownloadThreads(CDownloadEngine::JoinOrder::RequesterFirst);
            stopped = true;
        }
        return false;
    }

private:
    CDownloadEngine& m_engine;
};

// The receiver waits for its time-out message while the user-interface thread, which has not
// shown it yet, stops the download: the stop does not wait for the message, which never appears.
TEST_F(DownloadBench, StopWhileTheReceiverWaitsForItsMessageNeitherBlocksNorShowsIt)
{
    recsim::Faults faults;
    faults.silences.push_back({ CmdRequestFrame, 0, 0, 100 });
    recsim::RecorderSim& recorder = Connect(RecorderWith(2, 10, { { 1, 30 } }), faults);
    StopOnThreadMessage stopper(*m_engine);
    m_window.installEventFilter(&stopper);
    m_engine->StartDownload();
    ASSERT_TRUE(QTest::qWaitFor([&stopper] { return stopper.stopped; }, 10000));
    QTest::qWait(200);

    EXPECT_EQ(recorder.CountOf(CmdRequestFrame), 5) << "the message is the time-out's";
    EXPECT_FALSE(m_engine->IsDownloadRunning());
    EXPECT_EQ(m_journal, QStringList());
}

// Answers that go wrong on the way: each download still ends with every sample once and exactly,
// no ID the recorder does not hold, and no message. Nine frames of 16 records (136 bytes each)
// carry ID 1 with 100 samples and ID 3 with 30.
struct FaultRow {
    const char* name;
    recsim::Faults faults;
    std::vector<int> requestedFrames;
};

recsim::Faults CutFrame()
{
    recsim::Faults faults;
    faults.cutFrames[1] = 50; // frame 2 of 9 stops at 50 of its 136 bytes
    return faults;
}

recsim::Faults LateAnswer()
{
    recsim::Faults faults;
    faults.firstAnswerDelays[4] = std::chrono::milliseconds(700); // past the silence of 459 ms
    return faults;
}

recsim::Faults DoubledFrame()
{
    recsim::Faults faults;
    faults.doubledFrames = { 3 };
    return faults;
}

class DownloadFault : public DownloadBench, public testing::WithParamInterface<FaultRow> { };

TEST_P(DownloadFault, EverySampleArrivesOnceAndExactly)
{
    const recsim::RecorderConfig config = RecorderWith(2, 16, { { 1, 100 }, { 3, 30 } });
    recsim::RecorderSim& recorder = Connect(config, GetParam().faults);
    ASSERT_EQ(m_link.m_nFramesAnnounced, 9);

    ASSERT_TRUE(RunToTheEnd());

    EXPECT_EQ(Stored(1), config.recordings.at(1));
    EXPECT_EQ(Stored(3), config.recordings.at(3));
    for (int id = 1; id <= kIdCount; ++id) {
        if (id != 1 && id != 3) {
            EXPECT_EQ(g_nIdSampleCount[static_cast<std::size_t>(id - 1)], 0) << "ID " << id;
        }
    }
    EXPECT_EQ(RequestedFrames(recorder), GetParam().requestedFrames);
    EXPECT_EQ(m_journal.filter(QStringLiteral("box")), QStringList());
    EXPECT_EQ(m_journal.mid(m_journal.size() - 3),
        QStringList({ QStringLiteral("progress 9"), QStringLiteral("progress 9"), QStringLiteral("done") }))
        << "every announced frame was counted once";
}

INSTANTIATE_TEST_SUITE_P(Answers, DownloadFault,
    testing::Values(
        FaultRow { "CutFrameIsAskedAgainAndReadAfresh", CutFrame(), { 0, 1, 1, 2, 3, 4, 5, 6, 7, 8 } },
        FaultRow {
            "LateAnswerCrossingTheRerequestIsStoredOnce", LateAnswer(), { 0, 1, 2, 3, 4, 4, 5, 6, 7, 8 } },
        FaultRow { "DoubledFrameIsStoredOnce", DoubledFrame(), { 0, 1, 2, 3, 4, 5, 6, 7, 8 } }),
    [](const testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

} // namespace
