// The frame parser of a download: assembles the recorder's data frames one received byte at a
// time, decodes the 8-byte sample records of each frame and appends every sample to the buffer
// of its recording ID in the per-ID device store (g_pIdSamples, g_nIdSampleCount).
//
// A frame is 0x55 0xAA, a status byte, a 16-bit word, a 16-bit data length L (both high byte
// first), L data bytes and a trailer byte. The parser keeps its position across calls, so a frame
// may arrive in any number of pieces and one piece may carry several frames.
//
// A frame whose header and data equal those of the frame completed just before it, and which
// carries at least one sample, is a second copy (a late answer that crossed a re-request, or a
// recorder that sent one frame twice): it is neither stored nor counted. Two different frames
// with samples never match, since every sample carries its own time stamp.
//
// ParseByte runs on the receiver thread only; m_nLastFrameWord is also read by the requester.
#pragma once

#include "capture/protocol.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

// Frames completed in the current download; the receiver sets it to 0 when it starts.
extern std::atomic<int> g_nFramesReceived;

class CFrameParser {
public:
    CFrameParser() = default;
    virtual ~CFrameParser() = default;
    CFrameParser(const CFrameParser&) = delete;
    CFrameParser& operator=(const CFrameParser&) = delete;

    void ParseByte(std::uint8_t b);
    // Back to the start of a frame, with the word, the length and the whole buffer cleared.
    void ResetParser();
    // Forgets the bytes of a frame not yet complete, so that the next frame starts afresh at its
    // 0x55 0xAA (before a frame is asked for again); the frame completed last is kept.
    void DropPartialFrame();
    // Forgets the frame completed last, so that nothing of an earlier download counts as a copy.
    void ForgetLastFrame();
    // True while the bytes of a frame whose word has arrived are still coming in: the frame that
    // carries m_nLastFrameWord is not complete yet.
    bool IsFrameInProgress() const;

    std::array<std::uint8_t, protocol::kFrameBufferSize> m_rxFrame {};
    int m_nRxPos = 0; // where the next byte of the current frame goes
    int m_bRxHeader = 0; // nonzero once 0x55 0xAA started the buffer
    std::uint16_t m_nRxLength = 0; // data length L of the current frame
    std::atomic<int> m_nLastFrameWord { 0 }; // word of the last frame header (bytes 3-4)
    bool m_bRxSecondCopy = false; // the current frame repeats the frame completed last

protected:
    // After each complete frame, with g_nFramesReceived after its increment.
    virtual void OnFrameComplete(int framesReceived) = 0;
    // The buffer of a new ID could not be allocated; the rest of the frame is dropped.
    virtual void OnOutOfMemory() = 0;

private:
    void CheckSync();
    void DecodeRecords();
    // Record k of the current frame (k below the frame's record count).
    std::span<const std::uint8_t, protocol::kRecordSize> RecordAt(std::size_t k) const;
    // The current frame, complete up to its last data byte, repeats the frame completed last.
    bool IsSecondCopy(int dataEnd) const;
    bool HasSampleRecord() const;
    void CompleteFrame(int dataEnd);
    // False when the ID's buffer could not be made.
    bool EnsureIdBuffer(int index);

    // Header and data of the frame completed last; its size is 0 when there is none.
    std::array<std::uint8_t, protocol::kFrameBufferSize> m_lastFrame {};
    int m_nLastFrameSize = 0;
};
