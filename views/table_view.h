// The table view: in display mode 2 the current recording as pages of a sample table (two groups
// of five columns under a header with the report title, the patient record and the recording's
// start and end), paged by the page commands, the keys and the wheel; in mode 3 the one-page
// analysis report with the event statistics and the graphic summary. Other modes draw nothing.
#pragma once

#include "app/view.h"
#include "views/trend_paint.h"
#include "views/view_printing.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <memory>

class QPainter;
struct EventNode;
struct SampleRecord;

// Colours of the table page.
inline const QColor kTablePageColor(202, 200, 159);
inline const QColor kTableGridColor(191, 189, 140);
// Colours of the analysis page.
inline const QColor kAnalysisPageColor(255, 255, 255);
inline const QColor kAnalysisSpO2Color(0, 255, 0);
inline const QColor kAnalysisPulseColor(0, 0, 250);

// The string ids the table and analysis pages draw beyond the header's (trend_text).
namespace table_text {
inline constexpr int kGraphicSummary = 118;
inline constexpr int kItem = 153;
inline constexpr int kDate = 174;
inline constexpr int kTime = 175;
inline constexpr int kEventData = 192;
inline constexpr int kTotalEvents = 193; // rows 2 to 12 of the event table: 193 to 203
inline constexpr int kDiagnose = 204;
inline constexpr int kTimes = 205;
inline constexpr int kDesaturationRule = 206;
inline constexpr int kDesaturationRuleEnd = 207;
inline constexpr int kPulseRule = 208;
inline constexpr int kPulseRuleEnd = 209;
inline constexpr int kEvent = 213;
inline constexpr int kSpO2Scale = 222;
inline constexpr int kPulseScale = 223;
} // namespace table_text

inline constexpr int kTableBandHeight = 22; // pixel rows of one band of the sample table
inline constexpr int kEventRowHeight = 14; // pixel rows of one line of the event table

class CTZ418TableView : public CView, public CPrintingView {
    Q_OBJECT
public:
    explicit CTZ418TableView(QWidget* parent = nullptr);
    ~CTZ418TableView() override;

    // Geometry rules of the sample table (integer arithmetic).
    // Bands of 22 pixels in a table area of that height.
    static int BandCount(int tableHeight) { return tableHeight / kTableBandHeight; }
    // Samples on one page for r bands: two groups of r - 2 rows; 0 when no row fits.
    static int RowsPerPage(int bandCount) { return bandCount > 2 ? 2 * bandCount - 4 : 0; }
    // The 1-based row number of band j (2 to r - 1) of group g on page.
    static qint64 RowNumber(int group, int page, int bandCount, int band);

    void OnInitialUpdate() override;
    bool HasCommand(int commandId) const override;
    void OnCommand(int commandId) override;

    // Paints the page of the frame's display mode into the page buffer and copies it to target,
    // or on a printer stretches it onto the page image area.
    void OnDraw(QPainter& target) override;

    // Printing: the table pages in mode 2, the one analysis page in mode 3.
    bool OnPreparePrinting(CPrintInfo* pInfo) override;
    QWidget* PrintingWidget() override { return this; }

    void OnPageDown();
    void OnPageUp();
    void OnRollStep();
    // delta: the wheel's rotation, positive away from the user.
    void OnMouseWheel(int delta);
    // key: a Qt key code.
    void OnKeyDown(int key);
    void OnRefreshView();

    // Table page drawing, into any painter whose device covers m_rcClient.
    void DrawTablePage(QPainter& dc);
    void DrawTableHeader(QPainter& dc);
    void DrawTableGrid(QPainter& dc);
    void DrawTableRows(QPainter& dc);

    // Analysis page drawing, into any painter whose device covers m_rcPage.
    void DrawAnalysisPage(QPainter& dc);
    void DrawAnalysisHeader(QPainter& dc);
    void DrawEventTable(QPainter& dc);
    // One cell of the event table: row 1 to 12, column 1 to 5, the column's width.
    void DrawEventCell(QPainter& dc, int row, int column, int width, const QString& text);
    void DrawGraphicSummary(QPainter& dc);

    PageFont m_fontTitle;
    PageFont m_fontLabel;
    PageFont m_fontText;
    PageFont m_fontRow;
    PageFont m_fontSmallLabel;
    PageFont m_fontSmallText;
    TrendRect m_rcClient;
    TrendRect m_rcPage;
    TrendRect m_rcTitle;
    TrendRect m_rcPatient;
    TrendRect m_rcDates;
    TrendRect m_rcTable;
    int m_nRollStep = 1;
    int m_nPageCount = 0;

    // The memory device context: exists from the initial update on; holds the page bitmap of
    // one paint while the page is drawn.
    struct MemoryDC {
        QImage bitmap;
    };
    std::unique_ptr<MemoryDC> m_dcMem;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Metrics of the value font and the lines of the patient block's values.
    struct PatientValueLines {
        int h, a, m; // cell height, average and widest character of the value font
        int line2, line3, line4, line5; // tops of the value lines
        int left36, left62; // the gender and age columns
    };
    PatientValueLines ValueLines(const PageFont& font, int pageWidth) const;
    static int DisplayMode();
    void PostPageInfo(long long page, long long pageCount) const;
    // Screen paint of each mode; true when the page bitmap is to be copied to the screen.
    bool PaintTablePage();
    void DrawTableBitmap();
    // Printer paint: the page of the mode as on screen, stretched; the page count stays.
    void PrintPage(QPainter& target);
    void PaintAnalysisPage();
    // The title band and the rules of the patient block, shared by both pages' headers.
    void DrawTitleAndPatientBlock(QPainter& dc, const TrendRect& page, const PageFont& labelFont);
    // The labels of the patient block in font; genderChars and ageChars: label widths in average
    // characters.
    void DrawPatientLabels(QPainter& dc, const PageFont& font, int pageWidth, int genderChars, int ageChars);
    void DrawChannelChart(QPainter& dc, int channel, int top, int chartHeight, int decimation);
    void DrawEventMarks(QPainter& dc, const EventNode* head, int bandTop, int bandBottom, int decimation);
    void DrawTimeAxis(QPainter& dc, int y, int chartWidth, int decimation);
};
