#include "tools/recorder-sim/sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>

namespace recsim {

namespace {

// The status reply carries count A in 16 bits: more frames than that cannot be announced.
constexpr long kMaxFrames = 0xFFFF;
constexpr long kMaxRecordsPerFrame = static_cast<long>(protocol::kMaxFrameDataLength / protocol::kRecordSize);
constexpr long kMaxDelayMs = 600000;

// A decimal number, or a hexadecimal one after "0x", within low .. high.
bool ParseNumber(const std::string& text, long low, long high, long& value)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(digits, &end, hex ? 16 : 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

template <typename T> bool ParseInto(const std::string& text, long low, long high, T& out)
{
    long value = 0;
    if (!ParseNumber(text, low, high, value))
        return false;
    out = static_cast<T>(value);
    return true;
}

std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// A command by its name or its byte.
std::optional<std::uint8_t> ParseCommandByte(const std::string& text)
{
    static const std::map<std::string, std::uint8_t> names {
        { "stop", protocol::CmdStop },
        { "delete", protocol::CmdDeleteData },
        { "date", protocol::CmdSetDate },
        { "time", protocol::CmdSetTime },
        { "frame", protocol::CmdRequestFrame },
        { "info", protocol::CmdDeviceInfo },
        { "status", protocol::CmdStatus },
    };
    if (const auto named = names.find(text); named != names.end())
        return named->second;
    std::uint8_t byte = 0;
    if (ParseInto(text, 0, 255, byte))
        return byte;
    return std::nullopt;
}

// "KEY:VALUE" with a command or a frame number as its key.
template <typename Key>
bool ParsePair(const std::string& text, const std::function<std::optional<Key>(const std::string&)>& key,
    long low, long high, Key& keyOut, long& valueOut)
{
    const auto parts = SplitAt(text, ':');
    if (parts.size() != 2)
        return false;
    const auto parsedKey = key(parts[0]);
    if (!parsedKey || !ParseNumber(parts[1], low, high, valueOut))
        return false;
    keyOut = *parsedKey;
    return true;
}

std::optional<int> ParseFrameNumber(const std::string& text)
{
    int frame = 0;
    if (ParseInto(text, 0, 0xFFFF, frame))
        return frame;
    return std::nullopt;
}

// "WHAT:FIRST[:COUNT]": the answers FIRST .. FIRST + COUNT - 1 of a command, or of one frame.
bool ParseSilence(const std::string& text, bool byFrame, SilenceRule& rule)
{
    const auto parts = SplitAt(text, ':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    if (byFrame) {
        const auto frame = ParseFrameNumber(parts[0]);
        if (!frame)
            return false;
        rule.command = protocol::CmdRequestFrame;
        rule.frame = *frame;
    } else {
        const auto command = ParseCommandByte(parts[0]);
        if (!command)
            return false;
        rule.command = *command;
    }
    rule.count = 1;
    return ParseInto(parts[1], 0, 1000000, rule.first)
        && (parts.size() == 2 || ParseInto(parts[2], 1, 1000000, rule.count));
}

bool ParseVersion(const std::string& text, std::array<std::uint8_t, 3>& version)
{
    const auto parts = SplitAt(text, '.');
    if (parts.size() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!ParseInto(parts[i], 0, 255, version[i]))
            return false;
    }
    return true;
}

// "YYYY-MM-DDTHH:MM:SS" (or with a blank for the T). The samples carry years 2000 to 2099 here.
bool ParseStart(const std::string& text, protocol::ClockFields& start)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ')
        || text[13] != ':' || text[16] != ':')
        return false;
    return ParseInto(text.substr(0, 4), 2000, 2099, start.year)
        && ParseInto(text.substr(5, 2), 1, 12, start.month) && ParseInto(text.substr(8, 2), 1, 31, start.day)
        && ParseInto(text.substr(11, 2), 0, 23, start.hour)
        && ParseInto(text.substr(14, 2), 0, 59, start.minute)
        && ParseInto(text.substr(17, 2), 0, 59, start.second);
}

bool ParseLastWord(const std::string& text, std::uint16_t& word)
{
    if (text == "none") {
        word = 0;
        return true;
    }
    return ParseInto(text, 0, 0xFFFF, word);
}

struct Option {
    bool takesValue;
    std::function<bool(SimOptions&, const std::string&)> apply;
};

// "KEY:VALUE" into one of the per-command or per-frame maps of the fault knobs.
template <typename Map>
Option PairOption(Map Faults::*member,
    std::function<std::optional<typename Map::key_type>(const std::string&)> key, long low, long high)
{
    return { true, [=](SimOptions& o, const std::string& v) {
                typename Map::key_type k {};
                long value = 0;
                if (!ParsePair<typename Map::key_type>(v, key, low, high, k, value))
                    return false;
                (o.faults.*member)[k] = static_cast<typename Map::mapped_type>(value);
                return true;
            } };
}

const std::map<std::string, Option>& Options()
{
    using Value = const std::string&;
    const auto command = [](Value text) { return ParseCommandByte(text); };
    const auto frame = [](Value text) { return ParseFrameNumber(text); };
    static const std::map<std::string, Option> options {
        { "--help", { false, [](SimOptions& o, Value) { return o.help = true; } } },
        { "--type",
            { true, [](SimOptions& o, Value v) { return ParseInto(v, 0, 0xFFFF, o.config.deviceType); } } },
        { "--baud",
            { true,
                [](SimOptions& o, Value v) { return ParseInto(v, 1, 4000000, o.config.announcedBaud); } } },
        { "--info2",
            { true, [](SimOptions& o, Value v) { return ParseInto(v, 0, 0xFFFFFFFFL, o.config.info2); } } },
        { "--version1", { true, [](SimOptions& o, Value v) { return ParseVersion(v, o.config.version1); } } },
        { "--version2", { true, [](SimOptions& o, Value v) { return ParseVersion(v, o.config.version2); } } },
        { "--ids", { true, [](SimOptions& o, Value v) { return ParseInto(v, 0, 127, o.ids); } } },
        { "--seconds", { true, [](SimOptions& o, Value v) { return ParseInto(v, 0, 518400, o.seconds); } } },
        { "--start", { true, [](SimOptions& o, Value v) { return ParseStart(v, o.start); } } },
        { "--per-frame",
            { true,
                [](SimOptions& o, Value v) {
                    return ParseInto(v, 1, kMaxRecordsPerFrame, o.config.recordsPerFrame);
                } } },
        { "--count-a",
            { true,
                [](SimOptions& o, Value v) {
                    int count = 0;
                    if (!ParseInto(v, 0, 0xFFFF, count))
                        return false;
                    o.config.framesAnnounced = count;
                    return true;
                } } },
        { "--count-b",
            { true, [](SimOptions& o, Value v) { return ParseInto(v, 0, 0xFFFF, o.config.countB); } } },
        { "--count-c",
            { true, [](SimOptions& o, Value v) { return ParseInto(v, 0, 0xFFFF, o.config.countC); } } },
        { "--last-word",
            { true, [](SimOptions& o, Value v) { return ParseLastWord(v, o.config.lastFrameWord); } } },
        { "--socket",
            { true,
                [](SimOptions& o, Value v) {
                    o.socketPath = v;
                    return !v.empty();
                } } },
        { "--dev-dir",
            { true,
                [](SimOptions& o, Value v) {
                    o.devDir = v;
                    return !v.empty();
                } } },
        { "--link",
            { true,
                [](SimOptions& o, Value v) {
                    if (v != "serial" && v != "bluetooth")
                        return false;
                    o.link = v == "serial" ? LinkKind::Serial : LinkKind::Bluetooth;
                    return true;
                } } },
        { "--silent",
            { true,
                [](SimOptions& o, Value v) {
                    SilenceRule rule;
                    if (!ParseSilence(v, false, rule))
                        return false;
                    o.faults.silences.push_back(rule);
                    return true;
                } } },
        { "--silent-frame",
            { true,
                [](SimOptions& o, Value v) {
                    SilenceRule rule;
                    if (!ParseSilence(v, true, rule))
                        return false;
                    o.faults.silences.push_back(rule);
                    return true;
                } } },
        { "--delay", PairOption(&Faults::delays, command, 0, kMaxDelayMs) },
        { "--delay-frame", PairOption(&Faults::frameDelays, frame, 0, kMaxDelayMs) },
        { "--late-frame", PairOption(&Faults::firstAnswerDelays, frame, 0, kMaxDelayMs) },
        { "--cut-frame", PairOption(&Faults::cutFrames, frame, 0, 4200) },
        { "--double-frame",
            { true,
                [frame](SimOptions& o, Value v) {
                    const auto number = frame(v);
                    if (number)
                        o.faults.doubledFrames.insert(*number);
                    return number.has_value();
                } } },
        { "--split",
            { true,
                [command](SimOptions& o, Value v) {
                    const auto parts = SplitAt(v, ':');
                    const auto kind = parts.empty() ? std::nullopt : command(parts[0]);
                    SplitRule rule;
                    long gap = rule.gap.count();
                    if (!kind || parts.size() < 2 || parts.size() > 3
                        || !ParseInto(parts[1], 1, 4200, rule.pieces)
                        || (parts.size() == 3 && !ParseNumber(parts[2], 0, kMaxDelayMs, gap)))
                        return false;
                    rule.gap = Milliseconds { gap };
                    o.faults.splits[*kind] = rule;
                    return true;
                } } },
        { "--stray-byte",
            { true,
                [frame](SimOptions& o, Value v) {
                    const auto number = frame(v);
                    if (number)
                        o.faults.strayByteBeforeFrame.insert(*number);
                    return number.has_value();
                } } },
        { "--status-byte", PairOption(&Faults::statusBytes, command, 0, 255) },
        { "--length", PairOption(&Faults::lengthFields, command, 0, 0xFFFF) },
        { "--after-reply", PairOption(&Faults::bytesAfterReply, command, 0, 65536) },
        { "--extra-data",
            { true, [](SimOptions& o, Value v) { return ParseInto(v, 0, 4096, o.faults.extraDataBytes); } } },
        { "--end-word-on",
            { true,
                [frame](SimOptions& o, Value v) {
                    o.faults.endWordOnFrame = frame(v);
                    return o.faults.endWordOnFrame.has_value();
                } } },
        { "--end-frame-after",
            { true,
                [frame](SimOptions& o, Value v) {
                    o.faults.endFrameAfterFrame = frame(v);
                    return o.faults.endFrameAfterFrame.has_value();
                } } },
        { "--pace", { false, [](SimOptions& o, Value) { return o.faults.paceAtAnnouncedRate = true; } } },
    };
    return options;
}

// The recordings 1 .. ids of seconds samples each, unless their frames could not be announced.
bool FillRecordings(SimOptions& options, std::string& error)
{
    const long long records = static_cast<long long>(options.ids) * options.seconds;
    const long long perFrame = options.config.recordsPerFrame;
    if ((records + perFrame - 1) / perFrame > kMaxFrames) {
        error = "--ids x --seconds fills more than " + std::to_string(kMaxFrames)
            + " frames; use fewer or shorter recordings, or more records per frame";
        return false;
    }
    protocol::ClockFields start = options.start;
    start.year -= 2000;
    options.config.recordings.clear();
    for (int id = 1; id <= options.ids; ++id)
        options.config.recordings[id] = MakeRecording(id, options.seconds, start);
    return true;
}

} // namespace

std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error)
{
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto option = Options().find(args[i]);
        if (option == Options().end()) {
            error = "unknown option " + args[i];
            return std::nullopt;
        }
        std::string value;
        if (option->second.takesValue) {
            if (i + 1 >= args.size()) {
                error = args[i] + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!option->second.apply(options, value)) {
            error = "bad value for " + args[i - (option->second.takesValue ? 1 : 0)] + ": " + value;
            return std::nullopt;
        }
    }
    if (options.help)
        return options;
    if (!FillRecordings(options, error))
        return std::nullopt;
    return options;
}

std::string SimUsage()
{
    return R"(usage: recorder-sim [options]

Plays a pulse-oximetry recorder on a pseudo-terminal (printed at start) or on a Unix socket, and
prints every command it receives with its time and the line speed in force, until interrupted.

The recorder:
  --type N              device type (default 2); it decides the byte orders of records and frames
  --baud N              rate announced in the device information, bit/s (default 115200)
  --info2 N             second number of the device information (default 0)
  --version1 A.B.C      first version (default 1.0.0)
  --version2 A.B.C      second version (default 1.0.0)
  --ids N               recordings 1 to N, 0 to 127 (default 2)
  --seconds N           samples per recording, one a second (default 3600)
  --start DATE          time of the first sample, YYYY-MM-DDTHH:MM:SS (default 2024-03-15T13:45:30)
  --per-frame N         records per data frame, 1 to 524 (default 512)
  --count-a N           count A of the status reply: the frames to request (default: all frames)
  --count-b N           count B of the status reply (default 0)
  --count-c N           count C of the status reply (default 0)
  --last-word W         word of the last data frame: 0xFFFE (default), 0xFFFC, none or a number

The link:
  --socket PATH         serve a Unix socket at PATH (for WISTOLINK_ENDPOINT) instead of a terminal
  --link serial|bluetooth
                        what the pseudo-terminal stands for; on the Bluetooth link frame requests
                        carry the frame number high byte first for every device type
  --dev-dir DIR         on the serial link, also create DIR/ttyUSB0 -> the pseudo-terminal and
                        DIR/ports.txt, ready for TANDREL_DEV_DIR and TANDREL_PORT_LIST

Faults (CMD is stop, delete, date, time, frame, info, status or a command byte such as 0xFD;
answers and frame requests are counted from 0; options may be repeated):
  --silent CMD:FIRST[:COUNT]        no answer to the answers FIRST .. FIRST+COUNT-1 of CMD
  --silent-frame FRAME:FIRST[:COUNT] likewise, counting only the requests of one frame
  --delay CMD:MS                    answer CMD MS milliseconds late
  --delay-frame FRAME:MS            answer the requests of one frame MS milliseconds late
  --late-frame FRAME:MS             answer only the first request of one frame MS milliseconds late
  --cut-frame FRAME:BYTES           stop the first answer of one frame after BYTES bytes
  --double-frame FRAME              send that data frame twice in its first answer
  --split CMD:PIECES[:GAP_MS]       send each answer to CMD in PIECES writes, GAP_MS apart (20)
  --stray-byte FRAME                send one 0x00 byte before that data frame
  --status-byte CMD:VALUE           send VALUE as the status byte of answers to CMD
  --length CMD:VALUE                send VALUE as the length field of answers to CMD
  --after-reply CMD:N               send N bytes 0xEE after each answer to CMD
  --extra-data N                    add N bytes 0xEE after the records of every data frame
  --end-word-on FRAME               that data frame carries the end word 0xFFFE
  --end-frame-after FRAME           follow that data frame with an empty frame ending the download
  --pace                            send at the announced rate, 10 bits a byte

  --help                this text

Example: recorder-sim --dev-dir /tmp/rec --type 3 --baud 57600 --silent status:0:3
then: TANDREL_DEV_DIR=/tmp/rec TANDREL_PORT_LIST=/tmp/rec/ports.txt Tandrel
)";
}

} // namespace recsim
