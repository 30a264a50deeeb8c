#include "capture/capture_dialog.h"

void CDlgChooseType::OnDeleteData() { }
int CDlgChooseType::DeleteAfterProbe(const QString&, int, int) { return 0; }
int CDlgChooseType::DeleteDeviceData(int, int) { return 0; }
