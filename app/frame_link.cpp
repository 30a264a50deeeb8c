#include "app/frame_link.h"

namespace {
// Constant-initialised: the application object sets it during static initialisation.
using FrameLinkSource = CFrameLink* (*)();
constinit FrameLinkSource g_frameLinkSource = nullptr;
} // namespace

CFrameLink* GetFrameLink()
{
    return g_frameLinkSource ? g_frameLinkSource() : nullptr;
}

void SetFrameLinkSource(CFrameLink* (*source)())
{
    g_frameLinkSource = source;
}

QWidget* FrameWindow()
{
    CFrameLink* frame = GetFrameLink();
    return frame ? frame->GetFrameWindow() : nullptr;
}
