#include "support_frame.h"

namespace {
TestFrame* g_pCurrentFrame = nullptr;
} // namespace

TestFrame::~TestFrame()
{
    if (g_pCurrentFrame == this)
        Release();
    FreeAnalysisEvents(*this);
}

void TestFrame::MakeCurrent()
{
    g_pCurrentFrame = this;
    SetFrameLinkSource([]() -> CFrameLink* { return g_pCurrentFrame; });
}

void TestFrame::Release()
{
    g_pCurrentFrame = nullptr;
}

void TestFrame::OnCloseData()
{
    m_bNoOtherIds = 1;
    m_bNoData = 1;
    m_nDisplayMode = 0;
}
