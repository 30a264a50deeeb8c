// Set Date And Time: the time fields' checks, the packing of the clock value, and the two clock
// commands with their acknowledgements and resends against a recorder simulator.
#include "app/edit_ex.h"
#include "capture/set_clock.h"
#include "test_capture_dialog_fixture.h"

#include <QDateEdit>
#include <QTime>

namespace {

using protocol::CmdSetDate;
using protocol::CmdSetTime;

const QString kSucceed = QStringLiteral("Set Date and Time Succeed !");
const QString kClockError = QStringLiteral("Set Date and Time Error !");
const QString kInputANumber = QStringLiteral("Please input a Num !");
const QString kLegalValue = QStringLiteral("Please input a legal value !");

long long MsBetween(const recsim::LogEntry& first, const recsim::LogEntry& second)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(second.when - first.when).count();
}

TEST(ClockBytes, DialogTextsArePackedLowestByteFirstWithTheYearInSixBits)
{
    EXPECT_EQ(ClockBytesOf("2024", "3", "15", "13", "45", "30"),
        (std::array<std::uint8_t, 4> { 0xD8, 0xBC, 0xD6, 0x7A }));

    struct Case {
        const char* year;
        int sentYear;
    };
    for (const Case c : { Case { "2000", 0 }, Case { "2010", 10 }, Case { "2063", 63 }, Case { "2064", 0 },
             Case { "2099", 35 } }) {
        const std::array<std::uint8_t, 4> b = ClockBytesOf(c.year, "12", "31", "23", "59", "59");
        const protocol::ClockFields sent = protocol::UnpackDateTime(std::uint32_t { b[0] }
            | std::uint32_t { b[1] } << 8 | std::uint32_t { b[2] } << 16 | std::uint32_t { b[3] } << 24);
        EXPECT_EQ(sent, (protocol::ClockFields { c.sentYear, 12, 31, 23, 59, 59 })) << c.year;
    }
}

class SetClockBench : public CaptureDialogBench {
protected:
    // Runs Set Date And Time from a capture dialog; fill acts on the open dialog and ends it.
    void RunSetDateAndTime(const std::function<void(CDateAndTimeDlg&)>& fill)
    {
        CDlgChooseType capture;
        capture.EnumeratePorts();
        bool opened = false;
        WhenOpen<CDateAndTimeDlg>([&](CDateAndTimeDlg& dialog) {
            opened = true;
            fill(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        capture.OnSetDateAndTime();
        EXPECT_TRUE(opened) << "the Set Date And Time dialog did not open";
        EXPECT_FALSE(capture.m_com.IsOpen()) << "Stop closes the port";
    }
    static void Enter(CDateAndTimeDlg& dialog, const QDate& date, const QString& hour, const QString& minute,
        const QString& second)
    {
        dialog.m_dateCtrl->setDate(date);
        dialog.m_editHour->setText(hour);
        dialog.m_editMinute->setText(minute);
        dialog.m_editSecond->setText(second);
    }
    static void EnterAndConfirm(CDateAndTimeDlg& dialog)
    {
        Enter(dialog, QDate(2024, 3, 15), "13", "45", "30");
        ClickButton(&dialog, IDOK);
    }
    static std::vector<protocol::Command> CommandBytes(
        const recsim::RecorderSim& recorder, std::uint8_t command)
    {
        std::vector<protocol::Command> sent;
        for (const recsim::LogEntry& entry :
            LogEntriesWhere(recorder, [command](const recsim::LogEntry& e) { return e.command == command; }))
            sent.push_back(entry.bytes);
        return sent;
    }
};

TEST_F(SetClockBench, OpensWithThePcTimeWithoutLeadingZeros)
{
    RunSetDateAndTime([](CDateAndTimeDlg& dialog) {
        const QTime now = QTime::currentTime();
        for (const CEditEx* edit : { dialog.m_editHour, dialog.m_editMinute, dialog.m_editSecond })
            EXPECT_EQ(edit->text(), QString::number(edit->text().toInt())) << "no leading zero";
        EXPECT_EQ(dialog.m_editHour->text().toInt(), now.hour());
        EXPECT_LE(std::abs(dialog.m_editMinute->text().toInt() * 60 + dialog.m_editSecond->text().toInt()
                      - (now.minute() * 60 + now.second())),
            2);
        EXPECT_EQ(dialog.m_dateCtrl->date(), QDate::currentDate());
        ClickButton(&dialog, IDCANCEL);
    });
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SetClockBench, TimeFieldsRefuseWhatIsNotANumberOrBeyondTheirLimitWhileTyping)
{
    struct Case {
        CEditEx* CDateAndTimeDlg::*field;
        const char* typed;
        QString message; // empty: accepted
        const char* shown;
    };
    const Case cases[] = {
        { &CDateAndTimeDlg::m_editMinute, "a", kInputANumber, "0" },
        { &CDateAndTimeDlg::m_editMinute, "-1", kInputANumber, "01" },
        { &CDateAndTimeDlg::m_editMinute, "60", kLegalValue, "0" },
        { &CDateAndTimeDlg::m_editMinute, "59", {}, "59" },
        { &CDateAndTimeDlg::m_editSecond, "60", kLegalValue, "0" },
        { &CDateAndTimeDlg::m_editHour, "23", {}, "23" },
        { &CDateAndTimeDlg::m_editHour, "24", kLegalValue, "0" },
    };
    RunSetDateAndTime([&](CDateAndTimeDlg& dialog) {
        for (const Case& c : cases) {
            CEditEx* edit = dialog.*c.field;
            edit->clear();
            edit->setFocus();
            messages.clear();
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList { c.message }) << c.typed;
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
        }
        messages.clear();
        ClickButton(&dialog, IDCANCEL);
    });
}

TEST_F(SetClockBench, EmptyFieldLeftGetsZero)
{
    RunSetDateAndTime([&](CDateAndTimeDlg& dialog) {
        dialog.activateWindow();
        dialog.m_editSecond->setFocus();
        QTest::keyClick(dialog.m_editSecond, Qt::Key_End);
        while (!dialog.m_editSecond->text().isEmpty())
            QTest::keyClick(dialog.m_editSecond, Qt::Key_Backspace);
        EXPECT_TRUE(messages.isEmpty()) << "an empty field is checked only when it is left";
        dialog.m_editMinute->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 1000));
        EXPECT_EQ(messages, QStringList { kInputANumber });
        EXPECT_EQ(dialog.m_editSecond->text(), QStringLiteral("0"));
        ClickButton(&dialog, IDCANCEL);
    });
}

TEST_F(SetClockBench, ClockArrivesPackedInTheDateAndTimeCommands)
{
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }));

    RunSetDateAndTime(EnterAndConfirm);

    EXPECT_EQ(messages, QStringList { kSucceed });
    EXPECT_EQ(recorder.ClockSetting(), (protocol::ClockFields { 24, 3, 15, 13, 45, 30 }));
    EXPECT_EQ(CommandBytes(recorder, CmdSetDate),
        (std::vector<protocol::Command> { protocol::BuildCommand(CmdSetDate, 0xD8, 0xBC) }));
    EXPECT_EQ(CommandBytes(recorder, CmdSetTime),
        (std::vector<protocol::Command> { protocol::BuildCommand(CmdSetTime, 0xD6, 0x7A) }));
    EXPECT_EQ(ReadSettingText(QStringLiteral("DefaultCOM")), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(recorder.Recordings().size(), 1u) << "the recordings are left alone";

    const std::vector<recsim::LogEntry> log = recorder.Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4].command, CmdSetDate);
    EXPECT_EQ(log[log.size() - 3].command, CmdSetTime);
    EXPECT_EQ(log[log.size() - 2].command, protocol::CmdStop);
    EXPECT_EQ(log[log.size() - 1].command, protocol::CmdStop);
    EXPECT_GE(MsBetween(log[log.size() - 4], log[log.size() - 3]), 490) << "the date reply is awaited";
}

TEST_F(SetClockBench, EachCommandIsResentUpToFiveTimesWhileItsReplyIsMissing)
{
    struct Case {
        const char* name;
        std::vector<recsim::SilenceRule> silences;
        int dateSends;
        int timeSends;
        QString message;
    };
    const Case cases[] = {
        { "date answered at the third send", { { CmdSetDate, -1, 0, 2 } }, 3, 1, kSucceed },
        { "date answered at the sixth send, time at the sixth",
            { { CmdSetDate, -1, 0, 5 }, { CmdSetTime, -1, 0, 5 } }, 6, 6, kSucceed },
        { "date never answered", { { CmdSetDate, -1, 0, 100 } }, 6, 0, kClockError },
        { "time never answered", { { CmdSetTime, -1, 0, 100 } }, 1, 6, kClockError },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        recsim::Faults faults;
        faults.silences = c.silences;
        recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }), faults);
        RunSetDateAndTime(EnterAndConfirm);
        EXPECT_EQ(messages, QStringList { c.message });
        EXPECT_EQ(recorder.CountOf(CmdSetDate), c.dateSends);
        EXPECT_EQ(recorder.CountOf(CmdSetTime), c.timeSends);
        EXPECT_EQ(recorder.CountOf(protocol::CmdStop), 2);
        recorder.Stop();
    }
}

TEST_F(SetClockBench, ReplySplitOverTwoReadsNeverCounts)
{
    recsim::Faults faults;
    faults.splits[CmdSetDate] = { 2, std::chrono::milliseconds { 700 } };
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }), faults);
    RunSetDateAndTime(EnterAndConfirm);
    EXPECT_EQ(messages, QStringList { kClockError });
    // Every read holds part of one reply, or the end of one and the start of the next: never the
    // acknowledgement.
    EXPECT_GE(recorder.CountOf(CmdSetDate), 2);
    EXPECT_EQ(recorder.CountOf(CmdSetTime), 0);
}

TEST_F(SetClockBench, CancelStillStopsTheRecorderAndClosesThePort)
{
    recsim::RecorderSim& recorder = AddRecorder(RecorderWith(2, 50, { { 1, 10 } }));
    CDlgChooseType capture;
    ASSERT_TRUE(capture.OpenPortAt(QStringLiteral("ttyUSB0"), kFirstContactBaud));
    WhenOpen<CDateAndTimeDlg>([](CDateAndTimeDlg& dialog) { ClickButton(&dialog, IDCANCEL); });
    capture.OnSetDateAndTime();
    EXPECT_FALSE(capture.m_com.IsOpen());
    EXPECT_TRUE(recorder.WaitForCommands(protocol::CmdStop, 2, std::chrono::milliseconds { 2000 }));
    EXPECT_EQ(recorder.CountOf(CmdSetDate), 0);
    EXPECT_TRUE(messages.isEmpty());
}

// The same exchange on the Bluetooth link, through the library's test endpoint.
class SetClockBluetoothBench : public SetClockBench {
protected:
    void SetUp() override
    {
        SetClockBench::SetUp();
        g_bSerialLink = 0;
    }
    void TearDown() override
    {
        SetClockBench::TearDown();
        unsetenv("WISTOLINK_ENDPOINT");
    }
    recsim::RecorderSim& AddLinkedRecorder(const recsim::Faults& faults = {})
    {
        auto recorder = std::make_unique<recsim::RecorderSim>(RecorderWith(2, 50, { { 1, 10 } }));
        const std::string endpoint = m_dir.filePath(QStringLiteral("link")).toStdString();
        EXPECT_TRUE(recorder->StartSocket(endpoint));
        recorder->SetFaults(faults);
        setenv("WISTOLINK_ENDPOINT", endpoint.c_str(), 1);
        m_recorders.push_back(std::move(recorder));
        return *m_recorders.back();
    }
};

TEST_F(SetClockBluetoothBench, TimeCommandWithoutAnswerIsAnErrorWhateverTheDateAcknowledgementSaid)
{
    recsim::Faults timeSilent;
    timeSilent.silences.push_back({ CmdSetTime, -1, 0, 100 });
    recsim::RecorderSim& recorder = AddLinkedRecorder(timeSilent);

    RunSetDateAndTime(EnterAndConfirm);

    EXPECT_EQ(messages, QStringList { kClockError });
    EXPECT_EQ(recorder.CountOf(CmdSetDate), 1);
    EXPECT_EQ(recorder.CountOf(CmdSetTime), 6);
}

TEST_F(SetClockBluetoothBench, BothCommandsAcknowledgedSetTheClock)
{
    recsim::RecorderSim& recorder = AddLinkedRecorder();
    RunSetDateAndTime(EnterAndConfirm);
    EXPECT_EQ(messages, QStringList { kSucceed });
    EXPECT_EQ(recorder.ClockSetting(), (protocol::ClockFields { 24, 3, 15, 13, 45, 30 }));
    EXPECT_TRUE(recorder.WaitForCommands(protocol::CmdStop, 2, std::chrono::milliseconds { 2000 }));
}

TEST_F(SetClockBluetoothBench, MissingLinkIsReportedAndNothingIsSent)
{
    RunSetDateAndTime(EnterAndConfirm);
    EXPECT_EQ(messages, QStringList { QStringLiteral("No Connected, please connect device!") });
}

} // namespace
