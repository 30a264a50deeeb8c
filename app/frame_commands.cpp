// The frame's commands whose work lies in the files and views subsystems: each runs that work and
// then brings the frame's own state up to date.
#include "app/main_frame.h"
#include "app/records.h"
#include "files/recording_files.h"
#include "views/analysis_setup.h"

void CMainFrame::OnOpenSavedData()
{
    if (!OpenSavedData(this))
        return;
    LoadPatientInfo(static_cast<std::uint8_t>(g_CurPatient.id - 1));
    g_nTableRowIndex = 0;
    g_nCurPage = 0;
    // The table stays the table; the trend view replaces anything else.
    OpenDocument(m_nDisplayMode == 2 ? 2 : 1);
    m_bNoData = 0;
    UpdateCommandStates();
}

void CMainFrame::OnSaveData()
{
    SaveData(this, m_pProgressDlg);
}

void CMainFrame::OnEventReport()
{
    // The analysis is renewed even when the operator then cancels.
    ComputeAnalysis();
    WriteEventReport(this, m_pSpO2Events, m_pPulseEvents);
}

void CMainFrame::OnAnalysisSetup()
{
    if (RunAnalysisSetup() && m_nDisplayMode == 3)
        OnModeAnalysis(); // runs the analysis again and opens the page anew
}
