#include "views/view_printing.h"

#include "app/message_box.h"
#include "app/messages.h"
#include "app/records.h"

#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {
const char* const kPrintFailedText = "The print job could not be completed.";
const char* const kPrintingText = "Printing...";
const char* const kCancelText = "Cancel";

std::unique_ptr<QPrinter>& PrinterSlot()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// The printer goes with the application object: its print engine may not outlive the platform.
void ReleaseAppPrinter()
{
    PrinterSlot().reset();
}

PrintDialogHook& PrintDialogHookSlot()
{
    static PrintDialogHook hook;
    return hook;
}

PrintProgressHook& PrintProgressHookSlot()
{
    static PrintProgressHook hook;
    return hook;
}

PrintPreviewHook& PrintPreviewHookSlot()
{
    static PrintPreviewHook hook;
    return hook;
}

// The view's range with a maximum never below the minimum (an empty recording still has its one
// empty page).
int EffectiveMaxPage(const CPrintInfo& info)
{
    return std::max(info.m_nMaxPage, info.m_nMinPage);
}

// Every job starts with all pages chosen, like a fresh print dialog.
void ChooseAllPages(QPrinter& printer)
{
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageRanges(QPageRanges());
}

// The dialogs of a job belong to the view's window, not to the view: the view may be closed
// while a dialog runs its event loop (a recorder plugged in starts a capture, which closes the
// shown document), and a dialog must not go with it.
QWidget* DialogParent(QWidget* view)
{
    return view ? view->window() : nullptr;
}

bool PageChosen(const QPrinter& printer, int page)
{
    if (printer.printRange() != QPrinter::PageRange)
        return true;
    const QPageRanges ranges = printer.pageRanges();
    return ranges.isEmpty() || ranges.contains(page);
}
} // namespace

QPrinter& AppPrinter()
{
    std::unique_ptr<QPrinter>& printer = PrinterSlot();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        qAddPostRoutine(ReleaseAppPrinter);
    }
    return *printer;
}

void ApplyDefaultPrinterSettings()
{
    QPrinter& printer = AppPrinter();
    // A running job keeps what the operator chose in the print dialog; the next one starts from
    // the defaults again.
    if (printer.printerState() == QPrinter::Active)
        return;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setResolution(kDefaultPrintDpi);
}

bool IsPrintingDC(const QPainter& dc)
{
    const QPaintDevice* device = dc.device();
    return device && device->devType() == QInternal::Printer;
}

void SetPrintingMap(QPainter& dc)
{
    const QPaintDevice* device = dc.device();
    if (!device)
        return;
    dc.setWindow(0, 0, kPrintWindowWidth, kPrintWindowHeight);
    dc.setViewport(0, 0, device->logicalDpiX() * kPrintWindowWidth / kPrintLogicalDpi,
        device->logicalDpiY() * kPrintWindowHeight / kPrintLogicalDpi);
}

void StretchPageImage(QPainter& dc, const QImage& page)
{
    if (page.isNull())
        return;
    // A PDF job (the print dialog's file, and the spool format of the system's printers) would
    // otherwise store the page as JPEG, which smears the one-pixel curves and the small text.
    dc.setRenderHint(QPainter::LosslessImageRendering);
    dc.drawImage(QRect(0, 0, kPageImageWidth, kPageImageHeight), page);
}

PrintPageSpan PrintedPages(const QPrinter& printer, const CPrintInfo& info)
{
    const int maxPage = EffectiveMaxPage(info);
    PrintPageSpan span { info.m_nMinPage, maxPage };
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        span.first = std::clamp(printer.fromPage(), info.m_nMinPage, maxPage);
        span.last = std::clamp(std::max(printer.toPage(), printer.fromPage()), info.m_nMinPage, maxPage);
    }
    return span;
}

void SetPrintDialogHook(PrintDialogHook hook)
{
    PrintDialogHookSlot() = std::move(hook);
}

void SetPrintProgressHook(PrintProgressHook hook)
{
    PrintProgressHookSlot() = std::move(hook);
}

void SetPrintPreviewHook(PrintPreviewHook hook)
{
    PrintPreviewHookSlot() = std::move(hook);
}

void CPrintingView::OnBeginPrinting(QPainter& dc, CPrintInfo* pInfo)
{
    (void)dc;
    (void)pInfo;
    ApplyDefaultPrinterSettings();
}

void CPrintingView::OnPrepareDC(QPainter& dc, CPrintInfo* pInfo)
{
    if (!pInfo || !IsPrintingDC(dc))
        return;
    SetPrintingMap(dc);
    g_nCurPage = pInfo->m_nCurPage - 1;
    // An open range has no last page: the job ends after its first.
    pInfo->m_bContinuePrinting = pInfo->m_nMaxPage != kOpenPageRange || pInfo->m_nCurPage == 1;
}

void CPrintingView::OnPrint(QPainter& dc, CPrintInfo* pInfo)
{
    (void)pInfo;
    OnDraw(dc);
}

void CPrintingView::OnEndPrinting(QPainter& dc, CPrintInfo* pInfo)
{
    (void)dc;
    (void)pInfo;
}

bool CPrintingView::PrepareViewPrinting(CPrintInfo* pInfo, int maxPage)
{
    ApplyDefaultPrinterSettings();
    pInfo->m_nNumPreviewPages = 1;
    pInfo->SetMaxPage(maxPage);
    return DoPreparePrinting(pInfo);
}

bool CPrintingView::DoPreparePrinting(CPrintInfo* pInfo)
{
    if (pInfo->m_bPreview || pInfo->m_bDirect)
        return true;
    QPrinter& printer = AppPrinter();
    ChooseAllPages(printer);
    const QPointer<QWidget> view = PrintingWidget();
    QPrintDialog dialog(&printer, DialogParent(view));
    dialog.setMinMax(pInfo->m_nMinPage, EffectiveMaxPage(*pInfo));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const PrintDialogHook& hook = PrintDialogHookSlot();
    const int result = hook ? hook(dialog) : dialog.exec();
    // A view closed meanwhile prints nothing (and nothing of it may be touched any more).
    return view && result == QDialog::Accepted;
}

bool CPrintingView::PrintPages(QPrinter& printer, CPrintInfo& info)
{
    info.m_pPrinter = &printer;
    info.m_bContinuePrinting = true;
    QPainter dc;
    if (!dc.begin(&printer)) {
        TandrelMessageBox(QString::fromLatin1(kPrintFailedText));
        return false;
    }
    const QPointer<QWidget> view = PrintingWidget();
    OnBeginPrinting(dc, &info);
    const PrintPageSpan span = PrintedPages(printer, info);
    // The job's cancel window (a preview draws its pages without one); it appears only when the
    // job takes more than a moment.
    std::unique_ptr<QProgressDialog> abortDialog;
    if (!info.m_bPreview) {
        abortDialog = std::make_unique<QProgressDialog>(QString::fromLatin1(kPrintingText),
            QString::fromLatin1(kCancelText), span.first, span.last + 1, DialogParent(view));
        abortDialog->setWindowModality(Qt::ApplicationModal);
    }
    bool pageStarted = false;
    bool canceled = false;
    for (int page = span.first; page <= span.last; ++page) {
        if (!PageChosen(printer, page))
            continue;
        if (abortDialog) {
            abortDialog->setValue(page);
            if (const PrintProgressHook& hook = PrintProgressHookSlot())
                hook(*abortDialog, page);
            if (!view) {
                // Closed while the job window let events through: end the job untouched.
                printer.abort();
                dc.end();
                return false;
            }
            if (abortDialog->wasCanceled()) {
                canceled = true;
                printer.abort();
                break;
            }
        }
        info.m_nCurPage = page;
        OnPrepareDC(dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        if (pageStarted && !printer.newPage())
            break;
        pageStarted = true;
        dc.save();
        OnPrint(dc, &info);
        dc.restore();
    }
    OnEndPrinting(dc, &info);
    const bool ended = dc.end();
    if (abortDialog)
        abortDialog->reset();
    if (canceled)
        return false;
    const bool finished = ended && printer.printerState() != QPrinter::Error;
    if (!finished)
        TandrelMessageBox(QString::fromLatin1(kPrintFailedText));
    return finished;
}

bool CPrintingView::IsPrintCommand(int commandId)
{
    return commandId == cmd::ID_FILE_PRINT || commandId == ID_FILE_PRINT_DIRECT
        || commandId == cmd::ID_FILE_PRINT_PREVIEW;
}

bool CPrintingView::OnPrintCommand(int commandId)
{
    switch (commandId) {
    case cmd::ID_FILE_PRINT:
        OnFilePrint();
        return true;
    case ID_FILE_PRINT_DIRECT:
        OnFilePrint(true);
        return true;
    case cmd::ID_FILE_PRINT_PREVIEW:
        OnFilePrintPreview();
        return true;
    default:
        return false;
    }
}

void CPrintingView::OnFilePrint(bool direct)
{
    CPrintInfo info;
    info.m_bDirect = direct;
    if (direct)
        ChooseAllPages(AppPrinter());
    if (!OnPreparePrinting(&info))
        return;
    const QPointer<QWidget> view = PrintingWidget();
    if (PrintPages(AppPrinter(), info) && view)
        view->update(); // the view shows the page printed last
}

void CPrintingView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = true;
    if (!OnPreparePrinting(&info))
        return;
    QPrinter& printer = AppPrinter();
    ChooseAllPages(printer);

    const QPointer<QWidget> view = PrintingWidget();
    QPrintPreviewDialog dialog(&printer, DialogParent(view));
    if (view)
        dialog.resize(view->window()->size());
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, view, &info](QPrinter* target) {
            if (!view)
                return;
            CPrintInfo job = info;
            PrintPages(*target, job);
        });
    QPrintPreviewWidget* preview = dialog.findChild<QPrintPreviewWidget*>();
    if (preview && info.m_nNumPreviewPages == 1)
        preview->setViewMode(QPrintPreviewWidget::SinglePageView);

    const PrintPreviewHook& hook = PrintPreviewHookSlot();
    const int result = hook ? hook(dialog) : dialog.exec();
    if (!view)
        return;
    // The preview draws every page at once; the view goes to the page shown last, unless the
    // preview printed them, which leaves the page printed last.
    if (result != QDialog::Accepted && preview && preview->currentPage() >= 1)
        g_nCurPage = info.m_nMinPage + preview->currentPage() - 2;
    view->update();
}
