// What the windows of capture, views and files need of the main frame: its display mode and data
// flags, closing the shown data, opening a mode's document and the analysis results. CMainFrame
// implements it; the application object says where the frame is.
#pragma once

#include <cstdint>

class QWidget;
struct AnalysisResults;

class CFrameLink {
public:
    int m_bNoOtherIds = 1; // 1 while no other ID of a capture can be opened
    int m_bNoData = 1; // 1 while nothing is loaded: the data commands are greyed
    int m_nDisplayMode = 0; // 0 nothing shown, 1 trend, 2 table, 3 analysis

    // Enables and greys the commands by the data flags, the display mode and the active view.
    virtual void UpdateCommandStates() = 0;
    // Closes every document; nothing is shown and nothing is loaded.
    virtual void OnCloseData() = 0;
    // Closes every document and opens one for mode through the template it uses: the trend view
    // (first template) for 1, the table view (last template) for 2 and 3. The display mode becomes
    // mode (before the table view is created: it reads the mode then).
    virtual void OpenDocument(int mode) = 0;
    // Sets the window title from the shown document's title.
    virtual void OnUpdateFrameTitle() = 0;
    // Loads patient record index (ID - 1) into g_CurPatient; a failure is shown.
    virtual void LoadPatientInfo(std::uint8_t index) = 0;
    // The events and statistics of the last analysis run.
    virtual const AnalysisResults& GetAnalysisResults() const = 0;
    // The frame's window: parent of dialogs and receiver of UM_PAGE_INFO.
    virtual QWidget* GetFrameWindow() = 0;

protected:
    CFrameLink() = default;
    ~CFrameLink() = default;
    CFrameLink(const CFrameLink&) = default;
    CFrameLink& operator=(const CFrameLink&) = default;
};

// The main frame, or nullptr while there is none.
CFrameLink* GetFrameLink();
// The frame's window, or nullptr while there is no frame.
QWidget* FrameWindow();
// Where GetFrameLink finds the frame; set once by the application object.
void SetFrameLinkSource(CFrameLink* (*source)());
