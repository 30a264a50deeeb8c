// A stand-in for the main frame as the views see it: a window that receives their page messages,
// with the display mode and the analysis results they read.
#pragma once

#include "app/frame_link.h"
#include "views/analysis.h"

#include <QWidget>

class TestFrame : public QWidget, public CFrameLink, public AnalysisResults {
public:
    TestFrame() = default;
    ~TestFrame() override;
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    // Makes this the frame the views find; Release makes that no frame.
    void MakeCurrent();
    static void Release();

    // The analysis of the current recording, as the frame runs it.
    void ComputeAnalysis() { AnalyseCurrentRecording(*this); }
    void FreeEventLists() { FreeAnalysisEvents(*this); }

    void UpdateCommandStates() override { }
    void OnCloseData() override;
    void OpenDocument(int mode) override { m_nDisplayMode = mode; }
    void OnUpdateFrameTitle() override { }
    void LoadPatientInfo(std::uint8_t index) override { (void)index; }
    const AnalysisResults& GetAnalysisResults() const override { return *this; }
    QWidget* GetFrameWindow() override { return this; }
};
