#include "capture/capture_dialog.h"

void CDlgChooseType::OnSetDateAndTime() { }
int CDlgChooseType::SetDeviceClock(const QString&, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) { return 0; }
