// libFuzzer target of the frame parser: any byte stream, under any device type, must stay
// inside the frame buffer and the per-ID buffers. The first byte picks the device type.
#include "app/records.h"
#include "capture/device_identity.h"
#include "capture/frame_parser.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzParser : public CFrameParser {
protected:
    void OnFrameComplete(int) override { }
    void OnOutOfMemory() override { }
};

// Empties the per-ID store but keeps the buffers' room, so that inputs do not allocate anew.
void EmptyIdStore()
{
    for (auto& buffer : g_pIdSamples)
        buffer.clear();
    g_nIdSampleCount.fill(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    constexpr int kDeviceTypes[] = { 0, 1, 2, 3, 4, 11, 14 };
    g_nDeviceType = kDeviceTypes[data[0] % std::size(kDeviceTypes)];
    g_nFramesReceived = 0;
    FuzzParser parser;
    for (std::size_t i = 1; i < size; ++i)
        parser.ParseByte(data[i]);
    for (std::size_t index = 0; index < g_pIdSamples.size(); ++index) {
        if (static_cast<std::size_t>(g_nIdSampleCount[index]) != g_pIdSamples[index].size()
            || g_nIdSampleCount[index] > kMaxSamples)
            __builtin_trap();
    }
    if (parser.m_nRxPos < 0 || parser.m_nRxPos >= static_cast<int>(parser.m_rxFrame.size()))
        __builtin_trap();
    EmptyIdStore();
    return 0;
}
