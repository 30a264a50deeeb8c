// Printing and print preview of the views: the application's printer with its default settings
// (A4 landscape, 600 dpi), the print dialog with the view's page range, the page loop, the
// printing map (one logical unit is 1/96 inch on paper) and the page image stretched onto a fixed
// area of the paper. A page is always rendered as on screen, into a bitmap of the view's client
// size; nothing is laid out again at printer resolution.
#pragma once

#include <functional>

class QImage;
class QPainter;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class QProgressDialog;
class QWidget;

// Print without the dialog, on the application's printer as it stands (no menu item reaches it).
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;

// The maximum page a view leaves when it sets none: the range is open, and the job ends after
// the first page.
inline constexpr int kOpenPageRange = 65535;

// Printing map: the window extent and the logical units per inch on paper.
inline constexpr int kPrintWindowWidth = 1000;
inline constexpr int kPrintWindowHeight = 700;
inline constexpr int kPrintLogicalDpi = 96;
// The page image area in logical units, from the origin of the printable area.
inline constexpr int kPageImageWidth = 1092;
inline constexpr int kPageImageHeight = 764;
inline constexpr int kDefaultPrintDpi = 600;

// The state of one print job or preview. Pages are counted from 1 here; the views count from 0.
struct CPrintInfo {
    int m_nMinPage = 1;
    int m_nMaxPage = kOpenPageRange;
    int m_nCurPage = 1; // the print page being printed
    int m_nNumPreviewPages = 1;
    bool m_bPreview = false;
    bool m_bDirect = false; // no print dialog
    bool m_bContinuePrinting = true; // cleared by OnPrepareDC to end the job
    QPrinter* m_pPrinter = nullptr; // the printer of the job (set by the page loop)

    void SetMinPage(int page) { m_nMinPage = page; }
    void SetMaxPage(int page) { m_nMaxPage = page; }
};

// The application's printer: kept for the whole run, so that the print dialog and every later job
// start from the settings of the last one.
QPrinter& AppPrinter();
// A4, landscape, 600 dpi on the application's printer (not while it prints a job).
void ApplyDefaultPrinterSettings();

// Whether a painter draws on a printer (a print job or a preview page) rather than on the screen.
bool IsPrintingDC(const QPainter& dc);
// The printing map of one page: window 1000 x 700, viewport of the same size at 96 logical dots per
// inch of the device.
void SetPrintingMap(QPainter& dc);
// Stretches a page bitmap onto the page image area (0, 0, 1092, 764), x and y scaled independently.
void StretchPageImage(QPainter& dc, const QImage& page);

// The printing half of a view: the view overrides the steps it changes; OnFilePrint and
// OnFilePrintPreview run the whole job around them.
class CPrintingView {
public:
    virtual ~CPrintingView() = default;

    // Before the print dialog or the preview: sets the page range; returns DoPreparePrinting.
    virtual bool OnPreparePrinting(CPrintInfo* pInfo) = 0;
    // Once the printer's painter exists: the default printer settings again, for the next job.
    virtual void OnBeginPrinting(QPainter& dc, CPrintInfo* pInfo);
    // Before every page: on a printer the printing map and g_nCurPage := print page - 1, then the
    // rule that ends an open range after its first page.
    virtual void OnPrepareDC(QPainter& dc, CPrintInfo* pInfo);
    // One page: the view's own paint, which has its printer branch.
    virtual void OnPrint(QPainter& dc, CPrintInfo* pInfo);
    virtual void OnEndPrinting(QPainter& dc, CPrintInfo* pInfo);
    // The view's paint, on the screen or on a printer.
    virtual void OnDraw(QPainter& dc) = 0;
    // The view's widget: its window holds the dialogs; it is redrawn after a job or a preview.
    virtual QWidget* PrintingWidget() = 0;

    // The views' preparation: default printer settings, one preview page, the maximum page
    // (kOpenPageRange leaves the range open), then DoPreparePrinting.
    bool PrepareViewPrinting(CPrintInfo* pInfo, int maxPage);
    // The print dialog with the range of pInfo, on the application's printer; nothing to ask in
    // preview or a direct job. False when the operator cancels.
    bool DoPreparePrinting(CPrintInfo* pInfo);
    // Whether a command is one of the print commands 57607, 57608 and 57609.
    static bool IsPrintCommand(int commandId);
    // Runs a print command; false for any other command.
    bool OnPrintCommand(int commandId);
    // Commands 57607 (direct false) and 57608 (direct true).
    void OnFilePrint(bool direct = false);
    // Command 57609: one page at a time; closing it leaves the view on the page shown last.
    void OnFilePrintPreview();
    // The page loop of one job on printer: painter, OnBeginPrinting, the pages of the printer's
    // range within pInfo's, OnEndPrinting. False when the printer cannot start or fails (both
    // reported), the job is cancelled or the view is closed meanwhile.
    bool PrintPages(QPrinter& printer, CPrintInfo& info);
};

// The first and last print page of a job: the page range chosen in the print dialog clamped into
// the view's range, or the view's whole range.
struct PrintPageSpan {
    int first = 1;
    int last = 1;
};
PrintPageSpan PrintedPages(const QPrinter& printer, const CPrintInfo& info);

// Test seams: run in place of the dialogs' exec() and return its result (QDialog::Accepted to go
// on). An empty hook restores the real dialogs.
using PrintDialogHook = std::function<int(QPrintDialog&)>;
void SetPrintDialogHook(PrintDialogHook hook);
// Runs before each page of a job is drawn, with the job's cancel window.
using PrintProgressHook = std::function<void(QProgressDialog&, int page)>;
void SetPrintProgressHook(PrintProgressHook hook);
using PrintPreviewHook = std::function<int(QPrintPreviewDialog&)>;
void SetPrintPreviewHook(PrintPreviewHook hook);
