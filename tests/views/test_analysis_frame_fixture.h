// The analysis tests of the pages: a frame that keeps the results the page shows.
#pragma once

#include "support_frame.h"
#include "test_analysis_fixture.h"

class AnalysisFrameTest : public AnalysisSettingsTest {
protected:
    TestFrame frame;
};
