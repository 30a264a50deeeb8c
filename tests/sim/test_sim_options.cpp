// The command line of recorder-sim: every option lands in the recorder or fault knob it names,
// and bad input is refused with a reason instead of being half taken.
#include "tools/recorder-sim/sim_options.h"

#include <gtest/gtest.h>

using namespace recsim;
using namespace std::chrono_literals;

namespace {

std::optional<SimOptions> Parse(std::vector<std::string> args)
{
    std::string error;
    auto options = ParseSimOptions(args, error);
    EXPECT_EQ(options.has_value(), error.empty()) << error;
    return options;
}

TEST(SimOptions, DefaultsPlayTwoHourLongRecordings)
{
    const auto options = Parse({});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->config.deviceType, 2);
    EXPECT_EQ(options->config.announcedBaud, 115200u);
    ASSERT_EQ(options->config.recordings.size(), 2u);
    EXPECT_EQ(options->config.recordings.at(2).size(), 3600u);
    EXPECT_EQ(options->config.recordings.at(2).front().id, 2);
    EXPECT_EQ(options->link, LinkKind::Serial);
    EXPECT_FALSE(options->help);
}

TEST(SimOptions, RecorderIdentityCountsAndRecordings)
{
    const auto options = Parse({ "--type", "3", "--baud", "57600", "--info2", "0xDEADBEEF", "--version1",
        "2.10.255", "--version2", "0.0.1", "--ids", "3", "--seconds", "10", "--start", "2031-12-31T23:59:58",
        "--per-frame", "4", "--count-a", "7", "--count-b", "2", "--count-c", "1", "--last-word", "0xFFFC",
        "--link", "bluetooth", "--dev-dir", "/tmp/x" });
    ASSERT_TRUE(options);
    const RecorderConfig& c = options->config;
    EXPECT_EQ(c.deviceType, 3);
    EXPECT_EQ(c.announcedBaud, 57600u);
    EXPECT_EQ(c.info2, 0xDEADBEEFu);
    EXPECT_EQ(c.version1, (std::array<std::uint8_t, 3> { 2, 10, 255 }));
    EXPECT_EQ(c.version2, (std::array<std::uint8_t, 3> { 0, 0, 1 }));
    EXPECT_EQ(c.recordsPerFrame, 4);
    EXPECT_EQ(c.framesAnnounced, 7);
    EXPECT_EQ(c.countB, 2);
    EXPECT_EQ(c.countC, 1);
    EXPECT_EQ(c.lastFrameWord, protocol::kEndWordStop);
    EXPECT_EQ(options->link, LinkKind::Bluetooth);
    EXPECT_EQ(options->devDir, "/tmp/x");
    ASSERT_EQ(c.recordings.size(), 3u);
    const SampleRecord& first = c.recordings.at(3).front();
    EXPECT_EQ(first.year, 31); // years after 2000, as the records carry them
    EXPECT_EQ(first.month, 12);
    EXPECT_EQ(first.day, 31);
    EXPECT_EQ(first.second, 58);
    EXPECT_EQ(Parse({ "--last-word", "none" })->config.lastFrameWord, 0);
}

TEST(SimOptions, FaultKnobs)
{
    const auto options = Parse(
        { "--silent", "status:0:3", "--silent", "info:2", "--silent-frame", "4:1:2", "--delay", "0xFD:150",
            "--delay-frame", "9:700", "--split", "frame:3:5", "--split", "status:2", "--stray-byte", "1",
            "--stray-byte", "6", "--status-byte", "info:0x01", "--length", "info:28", "--after-reply",
            "status:500", "--extra-data", "4", "--end-word-on", "2", "--end-frame-after", "3", "--pace",
            "--late-frame", "2:700", "--cut-frame", "1:50", "--double-frame", "3", "--double-frame", "5" });
    ASSERT_TRUE(options);
    const Faults& f = options->faults;
    ASSERT_EQ(f.silences.size(), 3u);
    const auto rule = [](const SilenceRule& r) { return std::tuple(r.command, r.frame, r.first, r.count); };
    EXPECT_EQ(rule(f.silences[0]), std::tuple(protocol::CmdStatus, -1, 0, 3));
    EXPECT_EQ(rule(f.silences[1]), std::tuple(protocol::CmdDeviceInfo, -1, 2, 1));
    EXPECT_EQ(rule(f.silences[2]), std::tuple(protocol::CmdRequestFrame, 4, 1, 2));
    EXPECT_EQ(f.delays.at(protocol::CmdDeviceInfo), 150ms);
    EXPECT_EQ(f.frameDelays.at(9), 700ms);
    EXPECT_EQ(f.splits.at(protocol::CmdRequestFrame).pieces, 3);
    EXPECT_EQ(f.splits.at(protocol::CmdRequestFrame).gap, 5ms);
    EXPECT_EQ(f.splits.at(protocol::CmdStatus).gap, 20ms);
    EXPECT_EQ(f.strayByteBeforeFrame, (std::set<int> { 1, 6 }));
    EXPECT_EQ(f.statusBytes.at(protocol::CmdDeviceInfo), 0x01);
    EXPECT_EQ(f.lengthFields.at(protocol::CmdDeviceInfo), 28);
    EXPECT_EQ(f.bytesAfterReply.at(protocol::CmdStatus), 500);
    EXPECT_EQ(f.extraDataBytes, 4);
    EXPECT_EQ(f.endWordOnFrame, 2);
    EXPECT_EQ(f.endFrameAfterFrame, 3);
    EXPECT_TRUE(f.paceAtAnnouncedRate);
    EXPECT_EQ(f.firstAnswerDelays.at(2), 700ms);
    EXPECT_EQ(f.cutFrames.at(1), 50u);
    EXPECT_EQ(f.doubledFrames, (std::set<int> { 3, 5 }));
}

TEST(SimOptions, HelpNeedsNoRecordingsAndNamesEveryOption)
{
    const auto options = Parse({ "--ids", "127", "--seconds", "518400", "--help" });
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->help);
    const std::string usage = SimUsage();
    for (const char* option : { "--type", "--baud", "--ids", "--seconds", "--count-a", "--socket", "--link",
             "--dev-dir", "--silent", "--delay", "--split", "--stray-byte", "--status-byte", "--length",
             "--pace", "--late-frame", "--cut-frame", "--double-frame" })
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(SimOptions, BadInputIsRefusedWithAReason)
{
    const std::vector<std::vector<std::string>> refused {
        { "--bogus" }, { "--type" }, // no value
        { "--type", "3x" }, { "--type", "-1" }, { "--baud", "0" }, { "--baud", "4000001" },
        { "--ids", "128" }, { "--seconds", "518401" }, { "--version1", "1.2" }, { "--version1", "1.2.256" },
        { "--start", "2024-13-01T00:00:00" }, { "--start", "1999-01-01T00:00:00" },
        { "--start", "2024-01-01" }, { "--per-frame", "525" }, // more than a frame buffer holds
        { "--count-a", "65536" }, { "--link", "usb" }, { "--silent", "nosuch:0" }, { "--silent", "status" },
        { "--silent", "status:0:0" }, { "--delay", "info" }, { "--delay", "info:-5" },
        { "--split", "frame:0" }, { "--status-byte", "info:256" }, { "--length", "info:65536" },
        { "--stray-byte", "x" }, { "--socket", "" }, { "--cut-frame", "1:4201" }, { "--double-frame", "x" },
        { "--late-frame", "2" },
        { "--ids", "127", "--seconds", "518400" }, // more frames than count A can announce
    };
    for (const auto& args : refused) {
        std::string error;
        EXPECT_FALSE(ParseSimOptions(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

} // namespace
