// The trend view: the current recording as pages of an SpO2 chart and a pulse-rate chart, one pixel
// per sample, under a header with the report title, the patient record and the recording's start
// and end. Paged by the page commands, the keys and the wheel; a cursor reads single samples.
#pragma once

#include "app/view.h"
#include "views/trend_paint.h"
#include "views/view_printing.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
struct SampleRecord;

// "20yy/mm/dd" and "hh:mm:ss" of a sample's own time stamp.
QString TrendDateText(const SampleRecord& sample);
QString TrendTimeText(const SampleRecord& sample);

// Colours of the trend page.
inline const QColor kTrendPageColor(255, 182, 147);
inline const QColor kTrendHeaderColor(184, 192, 169);
inline const QColor kTrendTitleRuleColor(0, 0, 255);
inline const QColor kTrendSpO2PanelColor(250, 245, 171);
inline const QColor kTrendPulsePanelColor(193, 250, 253);
inline const QColor kTrendAxisColor(79, 79, 79);
inline const QColor kTrendSpO2CurveColor(255, 0, 0);
inline const QColor kTrendPulseCurveColor(0, 0, 0);
inline const QColor kTrendArrowColor(128, 128, 255);

// The string ids the trend page draws.
namespace trend_text {
inline constexpr int kPulseCaption = 143;
inline constexpr int kRecordDate = 150;
inline constexpr int kRecordTime = 151;
inline constexpr int kSpO2Caption = 152;
inline constexpr int kPatientData = 176;
inline constexpr int kName = 177;
inline constexpr int kGender = 178;
inline constexpr int kAge = 179;
inline constexpr int kHeight = 180;
inline constexpr int kWeight = 181;
inline constexpr int kPhysician = 182;
inline constexpr int kNote1 = 183;
inline constexpr int kNote2 = 184;
inline constexpr int kFemale = 185;
inline constexpr int kMale = 186;
inline constexpr int kStartDate = 187;
inline constexpr int kStartTime = 188;
inline constexpr int kEndDate = 189;
inline constexpr int kEndTime = 190;
inline constexpr int kComments = 191;
inline constexpr int kRollStepRange = 59144;
} // namespace trend_text

inline constexpr int kHiddenMark = -100; // a marker coordinate that shows no cursor

// The Roll Step command as the view runs it: given the page count and the current step, returns
// the step to keep (the roll-step dialog with its range check).
using RollStepRunner = std::function<int(int pageCount, int rollStep)>;
// Test seam: replaces the dialog; an empty runner restores the real one.
void SetRollStepRunner(RollStepRunner runner);

class CTZ418TrendView : public CView, public CPrintingView {
    Q_OBJECT
public:
    explicit CTZ418TrendView(QWidget* parent = nullptr);
    ~CTZ418TrendView() override;

    // The samples of the current recording that may be read: g_nSampleCount within the store.
    static int RecordedSamples();

    // Geometry rules (integer arithmetic).
    // Samples per page: 89 % of the width in whole minutes; never below one minute.
    static int SamplesPerPageForWidth(int width);
    static int PageCountFor(int sampleCount, int samplesPerPage);
    // Pixel rows of a value on a chart whose bottom edge is bottom and whose height is chartHeight.
    static int SpO2Row(int bottom, int spo2, int chartHeight);
    static int PulseRow(int bottom, int pulseRate, int chartHeight);

    void OnInitialUpdate() override;
    bool HasCommand(int commandId) const override;
    void OnCommand(int commandId) override;

    // Paints the page into the page buffer and copies it to target in one operation, or on a
    // printer stretches it onto the page image area.
    void OnDraw(QPainter& target) override;

    // Printing: the trend pages, print page k showing page k - 1.
    bool OnPreparePrinting(CPrintInfo* pInfo) override;
    QWidget* PrintingWidget() override { return this; }

    void OnPageDown();
    void OnPageUp();
    void OnRollStep();
    // delta: the wheel's rotation, positive away from the user.
    void OnMouseWheel(int delta);
    void OnSize();
    void OnMouseMove(int x, int y);
    // key: a Qt key code.
    void OnKeyDown(int key);

    // Page drawing, into any painter whose device has the client's size.
    void DrawTrendPage(QPainter& dc);
    void DrawTrendHeader(QPainter& dc);
    void DrawSpO2Panel(QPainter& dc);
    void DrawPulsePanel(QPainter& dc);
    void DrawSpO2Curve(QPainter& dc, int left, int top, int right, int bottom);
    void DrawPulseCurve(QPainter& dc, int left, int top, int right, int bottom);
    void DrawCursorArrow(QPainter& dc, int x, int y, int below, int length);

    int m_nSamplesPerPage = 900;
    PageFont m_fontTitle;
    PageFont m_fontCaption;
    PageFont m_fontValue;
    PageFont m_fontAxis;
    TrendRect m_rcClient;
    TrendRect m_rcHeader;
    TrendRect m_rcSpO2Panel;
    TrendRect m_rcPulsePanel;
    TrendRect m_rcSpO2Chart; // left, top, right + 1, bottom of the plotting area
    TrendRect m_rcPulseChart;
    QString m_strDate;
    QString m_strTime;
    QString m_strSpO2;
    QString m_strPulse;
    int m_nSpO2MarkX = kHiddenMark;
    int m_nSpO2MarkY = kHiddenMark;
    int m_nPulseMarkX = kHiddenMark;
    int m_nPulseMarkY = kHiddenMark;
    int m_nSpO2ArrowLen = 0;
    int m_nPulseArrowLen = 0;
    int m_bSpO2ArrowBelow = 0;
    int m_bPulseArrowBelow = 0;
    int m_nPageCount = 0;
    int m_nRollStep = 1;

    // The memory device context: exists from the initial update on; holds the page bitmap of
    // one paint while the page is drawn.
    struct MemoryDC {
        QImage bitmap;
    };
    std::unique_ptr<MemoryDC> m_dcMem;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // s and m_nPageCount from the client width.
    void UpdatePageGeometry(int width);
    void HideMarkers();
    void PostPageInfo() const;
    int ChartHeight() const { return Percent(m_rcClient.Height(), 20); }
    qint64 FirstSampleOfPage() const;
    void TakeReadout(const SampleRecord& sample, int x);
    void PlaceArrow(int row, const TrendRect& chart, int& length, int& below) const;
    // Ticks every 30 samples below a chart, a time label every 60: label cells reach from
    // bottom + labelTop to bottom + labelBottom.
    void DrawTimeAxis(
        QPainter& dc, int x0, int bottom, int oddTick, int evenTick, int labelTop, int labelBottom);
    // Screen and printer paint alike: layout, page bitmap in m_dcMem, page colour, DrawTrendPage.
    // False when there is no memory device context or no client area.
    bool PaintPageBuffer();
};
