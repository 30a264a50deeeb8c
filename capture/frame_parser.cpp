#include "capture/frame_parser.h"

#include "app/records.h"
#include "capture/device_identity.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

std::atomic<int> g_nFramesReceived { 0 };

namespace {
constexpr int kWordEnd = 5; // bytes 3-4 are in
constexpr int kLengthEnd = static_cast<int>(protocol::kHeaderSize); // bytes 5-6 are in
} // namespace

void CFrameParser::ParseByte(std::uint8_t b)
{
    if (m_nRxPos < 0 || m_nRxPos >= static_cast<int>(m_rxFrame.size()))
        m_nRxPos = 0;
    m_rxFrame[static_cast<std::size_t>(m_nRxPos)] = b;
    ++m_nRxPos;
    if (m_nRxPos == 2)
        CheckSync();
    if (m_bRxHeader == 0)
        return;

    const int dataEnd = kLengthEnd + m_nRxLength;
    if (m_nRxPos == 3) {
        // the status byte is never looked at
    } else if (m_nRxPos == kWordEnd) {
        m_nLastFrameWord = m_rxFrame[3] << 8 | m_rxFrame[4];
    } else if (m_nRxPos == kLengthEnd) {
        m_nRxLength = static_cast<std::uint16_t>(m_rxFrame[5] << 8 | m_rxFrame[6]);
        if (m_nRxLength > protocol::kMaxFrameDataLength) {
            // The frame cannot fit the buffer: forget its header and look for the next one.
            m_bRxHeader = 0;
            m_nRxPos = 0;
        }
    } else if (m_nRxPos == dataEnd) {
        m_bRxSecondCopy = IsSecondCopy(dataEnd);
        if (!m_bRxSecondCopy)
            DecodeRecords();
    } else if (m_nRxPos == dataEnd + 1) {
        CompleteFrame(dataEnd);
    }
}

void CFrameParser::CompleteFrame(int dataEnd)
{
    m_nRxPos = 0;
    if (std::exchange(m_bRxSecondCopy, false))
        return; // neither counted nor announced: the requester already asked for the next frame
    std::copy_n(m_rxFrame.begin(), dataEnd, m_lastFrame.begin());
    m_nLastFrameSize = dataEnd;
    OnFrameComplete(++g_nFramesReceived);
}

bool CFrameParser::IsSecondCopy(int dataEnd) const
{
    return m_nLastFrameSize == dataEnd
        && std::equal(m_rxFrame.begin(), m_rxFrame.begin() + dataEnd, m_lastFrame.begin())
        && HasSampleRecord();
}

bool CFrameParser::HasSampleRecord() const
{
    const int deviceType = g_nDeviceType.load();
    for (std::size_t k = 0; k < protocol::RecordCount(m_nRxLength); ++k) {
        if (protocol::RecordId(RecordAt(k), deviceType) != 0)
            return true;
    }
    return false;
}

// The stream is searched byte by byte: when a pair is not 0x55 0xAA but its second byte is 0x55,
// that byte may start the next header, so one stray byte costs no frame.
void CFrameParser::CheckSync()
{
    if (m_rxFrame[0] == protocol::kSync0 && m_rxFrame[1] == protocol::kSync1) {
        m_bRxHeader = 1;
        return;
    }
    m_bRxHeader = 0;
    if (m_rxFrame[1] == protocol::kSync0) {
        m_rxFrame[0] = protocol::kSync0;
        m_nRxPos = 1;
    } else {
        m_nRxPos = 0;
    }
}

bool CFrameParser::EnsureIdBuffer(int index)
{
    if (g_nIdSampleCount[static_cast<std::size_t>(index)] != 0)
        return true;
    try {
        // The whole capacity at the first record, so the download never moves a buffer.
        g_pIdSamples[static_cast<std::size_t>(index)].reserve(kMaxSamples);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

std::span<const std::uint8_t, protocol::kRecordSize> CFrameParser::RecordAt(std::size_t k) const
{
    return std::span<const std::uint8_t, protocol::kRecordSize>(
        m_rxFrame.data() + protocol::kHeaderSize + protocol::kRecordSize * k, protocol::kRecordSize);
}

void CFrameParser::DecodeRecords()
{
    const int deviceType = g_nDeviceType.load();
    const std::size_t records = protocol::RecordCount(m_nRxLength);
    for (std::size_t k = 0; k < records; ++k) {
        const auto record = RecordAt(k);
        const int id = protocol::RecordId(record, deviceType);
        if (id == 0)
            continue;
        const int index = id - 1;
        if (!EnsureIdBuffer(index)) {
            OnOutOfMemory();
            return;
        }
        // A full buffer drops the record.
        AppendIdSample(index, protocol::DecodeSampleRecord(record, deviceType));
    }
}

bool CFrameParser::IsFrameInProgress() const
{
    return m_bRxHeader != 0 && m_nRxPos >= kWordEnd;
}

void CFrameParser::DropPartialFrame()
{
    m_nRxPos = 0;
    m_bRxHeader = 0;
    m_nRxLength = 0;
    m_bRxSecondCopy = false;
}

void CFrameParser::ForgetLastFrame()
{
    m_nLastFrameSize = 0;
}

void CFrameParser::ResetParser()
{
    DropPartialFrame();
    ForgetLastFrame();
    m_nLastFrameWord = 0;
    m_rxFrame.fill(0);
    m_lastFrame.fill(0);
}
