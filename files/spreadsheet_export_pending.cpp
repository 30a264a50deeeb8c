// The workbook export is not built yet: it reports what it reports when no spreadsheet service runs.
#include "app/message_box.h"
#include "app/resource_library.h"
#include "files/recording_files.h"

bool SpreadsheetExport(CMainFrame& frame, const QString& path)
{
    (void)frame;
    (void)path;
    TandrelMessageBox(LoadStringRes(IDS_EXCEL_FAILED));
    return false;
}
