// The analysis tests of the pages and the setup dialog: a main frame that keeps the results.
#pragma once

#include "app/main_frame.h"
#include "test_analysis_fixture.h"

class AnalysisFrameTest : public AnalysisSettingsTest {
protected:
    CMainFrame frame;
};
