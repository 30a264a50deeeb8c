// Where the three pages put their rules and texts, at two client sizes, on screen and on the
// printed page: every position follows from the layout's offsets, its percentages and the fonts'
// cell heights h and classic average character widths a (title 25; trend captions 19 bold, a 8,
// and values 18, a 7; table labels 18 bold, a 8, and texts 18, a 7; analysis labels 14 bold, a 6,
// and texts 13, a 5).
#include "app/message_box.h"
#include "support_printing.h"
#include "test_analysis_frame_fixture.h"
#include "test_table_harness.h"
#include "views/view_printing.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
const QColor kBlack(0, 0, 0);

enum class MarkKind {
    kHorizontalRule, // a one-pixel line through (x, y) of colour
    kVerticalRule, // likewise, running down through (x, y)
    kTextStart, // a text whose cell starts at x, in the rows y to bottom
    kTextEnd, // a text cut by its cell's right edge x (the first column outside), rows y to bottom
};

struct Mark {
    const char* what;
    MarkKind kind;
    int x;
    int y;
    int bottom = 0;
    QColor color = kBlack;
};

Mark Rule(const char* what, int x, int y, const QColor& color = kBlack)
{
    return { what, MarkKind::kHorizontalRule, x, y, 0, color };
}
Mark VerticalRule(const char* what, int x, int y, const QColor& color = kBlack)
{
    return { what, MarkKind::kVerticalRule, x, y, 0, color };
}
Mark TextStart(const char* what, int left, int top, int bottom)
{
    return { what, MarkKind::kTextStart, left, top, bottom };
}
Mark TextEnd(const char* what, int right, int top, int bottom)
{
    return { what, MarkKind::kTextEnd, right, top, bottom };
}

// The pixels of one page as an image of the client or as a printed page rendered from the PDF.
class PageImage {
public:
    // client: the client's own pixels (scale 1); printed: a page rendered at dpi.
    PageImage(const QImage& image, int clientWidth, int clientHeight, const QPrinter* printer = nullptr,
        int dpi = 0)
        : m_image(image)
        , m_width(clientWidth)
        , m_height(clientHeight)
        , m_printer(printer)
        , m_dpi(dpi)
    {
    }

    bool Printed() const { return m_printer != nullptr; }

    // The image pixel showing client pixel (x, y).
    QPoint At(int x, int y) const
    {
        return Printed() ? PagePixelOfClient(*m_printer, m_dpi, m_width, m_height, x, y) : QPoint(x, y);
    }

    // Whether client pixel (x, y) has the colour. On paper the stretched page blurs a line over
    // about three pixels and the paper's origin is known to a pixel or two: a pixel within radius
    // across the line (vertical: across a vertical line) that comes near the colour counts.
    bool HasColor(int x, int y, const QColor& color, bool vertical, int radius) const
    {
        if (!Printed())
            return m_image.pixelColor(x, y) == color;
        const QPoint point = At(x, y);
        for (int d = -radius; d <= radius; ++d) {
            const QPoint near
                = vertical ? QPoint(point.x() + d, point.y()) : QPoint(point.x(), point.y() + d);
            if (m_image.valid(near) && NearColor(m_image.pixelColor(near), color, 70))
                return true;
        }
        return false;
    }

    // How far a printed position may lie from the mapped one, in image pixels.
    int Slack() const { return Printed() ? 2 : 0; }

    // The leftmost (or rightmost) image column between client columns from and to (inclusive)
    // that holds ink in client rows top to bottom (exclusive); -1 when none does.
    int InkColumn(int from, int to, int top, int bottom, bool leftmost) const
    {
        const int left = At(from, top).x();
        const int right = At(to, top).x();
        const int firstRow = At(from, top).y();
        const int lastRow = At(from, bottom - 1).y();
        for (int i = 0; i <= right - left; ++i) {
            const int x = leftmost ? left + i : right - i;
            for (int y = firstRow; y <= lastRow; ++y)
                if (m_image.valid(x, y) && qGray(m_image.pixel(x, y)) < 110)
                    return x;
        }
        return -1;
    }

    int Column(int clientX) const { return At(clientX, 0).x(); }

private:
    QImage m_image;
    int m_width;
    int m_height;
    const QPrinter* m_printer;
    int m_dpi;
};

void ExpectMark(const PageImage& page, const Mark& mark)
{
    SCOPED_TRACE(testing::Message() << mark.what << (page.Printed() ? " (printed)" : " (screen)") << " at "
                                    << mark.x << "," << mark.y);
    switch (mark.kind) {
    case MarkKind::kHorizontalRule:
    case MarkKind::kVerticalRule: {
        const bool vertical = mark.kind == MarkKind::kVerticalRule;
        const int away = page.Printed() ? 3 : 2; // client pixels beside the line that stay clear
        EXPECT_TRUE(page.HasColor(mark.x, mark.y, mark.color, vertical, page.Slack() + 1));
        for (const int side : { -away, away }) {
            const int x = vertical ? mark.x + side : mark.x;
            const int y = vertical ? mark.y : mark.y + side;
            EXPECT_FALSE(page.HasColor(x, y, mark.color, vertical, 1)) << "beside it, " << side;
        }
        break;
    }
    case MarkKind::kTextStart: {
        // A glyph's ink begins up to two pixels after its cell's left edge, never before it.
        const int ink = page.InkColumn(mark.x - 4, mark.x + 12, mark.y, mark.bottom, true);
        EXPECT_GE(ink, page.Column(mark.x) - page.Slack() - 1) << "first ink in image column " << ink;
        EXPECT_LE(ink, page.Column(mark.x + 2) + page.Slack()) << "first ink in image column " << ink;
        break;
    }
    case MarkKind::kTextEnd: {
        // Cut by the edge, the text's ink ends at most a few pixels inside it.
        const int ink = page.InkColumn(mark.x - 12, mark.x + 6, mark.y, mark.bottom, false);
        EXPECT_LT(ink, page.Column(mark.x) + page.Slack()) << "last ink in image column " << ink;
        EXPECT_GE(ink, page.Column(mark.x - 4) - page.Slack()) << "last ink in image column " << ink;
        break;
    }
    }
}

// The patient of every page: texts that start with a narrow left bearing, and an age and a height
// whose digits run past their cells' right edges, which thus show where those edges lie.
void LoadPatient()
{
    g_CurPatient = PatientRecord {};
    g_CurPatient.id = 4;
    g_CurPatient.age = 888888888;
    g_CurPatient.height = 88888888;
    g_CurPatient.weight = 150;
    SetFieldText(g_CurPatient.name, QStringLiteral("Ann Lee"));
    SetFieldText(g_CurPatient.physician, QStringLiteral("Dr Hill"));
    SetFieldText(g_CurPatient.note1, QStringLiteral("None"));
    SetFieldText(g_CurPatient.comments, QStringLiteral("Bed rest"));
}

// Trend page: header rules and values, the pulse panel's caption.
std::vector<Mark> TrendMarks(int w, int ch)
{
    constexpr int kValueA = 7;
    const int b = ch * 27 / 100 + 10; // the header's bottom
    const int y1 = 5 + b * 16 / 100;
    const int rh = b * 11 / 100;
    const int left62 = 10 + w * 62 / 100;
    const int ageLeft = left62 + 50;
    const int panelTop = b + 10;
    const int panelHeight = b + (ch - b) / 2 + 5 - panelTop;
    const int spo2ChartTop = panelTop + panelHeight * 27 / 100;
    const int pulseTop = b + (ch - b) / 2 + 5 + 10;
    const int pulseHeight = ch - 5 - pulseTop;
    const int captionTop = pulseTop + pulseHeight * 6 / 100;
    return {
        Rule("first title rule", w / 2, y1, kTrendTitleRuleColor),
        Rule("second title rule", w / 2, y1 + b * 54 / 100 + 1, kTrendTitleRuleColor),
        Rule("SpO2 scale's tick of 100", 60, spo2ChartTop),
        TextStart("\"PatientData\"", 20, y1 + 1, y1 + 1 + rh),
        TextStart("name", 80, y1 + rh, y1 + 2 * rh),
        TextStart("age", ageLeft, y1 + rh, y1 + 2 * rh),
        TextEnd("age cut at 5 a'", ageLeft + 5 * kValueA, y1 + rh, y1 + 2 * rh),
        TextStart("ID", 80, y1 + 2 * rh, y1 + 3 * rh),
        TextStart("pulse-rate caption", 10 + pulseHeight * 6 / 100, captionTop, captionTop + 19),
    };
}

// Table page: the title and patient rules, the first grid band, the header's values.
std::vector<Mark> TableMarks(int w)
{
    constexpr int kTextA = 7;
    constexpr int h = 18; // label and text font
    const int titleBottom = 25 * 16 / 10; // 40
    const int patientTop = titleBottom + 1;
    const int patientBottom = patientTop + 5 * h + 3;
    const int datesTop = patientBottom + 5;
    const int line2 = patientTop + h + 2;
    const int line3 = line2 + h;
    const int left36 = 10 + w * 36 / 100;
    const int left62 = 10 + w * 62 / 100;
    const int dateLine = datesTop + 5;
    return {
        Rule("title rule", w / 2, titleBottom - 5),
        Rule("patient block's rule", w / 2, patientBottom + 5),
        TextStart("\"PatientData\"", 20, patientTop + 1, patientTop + 1 + h),
        TextStart("name", 80, line2, line2 + h),
        TextStart("age", left62 + 50, line2, line2 + h),
        TextEnd("age cut at 5 a", left62 + 50 + 5 * kTextA, line2, line2 + h),
        TextStart("ID", 80, line3, line3 + h),
        TextStart("height", left36 + 75, line3, line3 + h),
        TextEnd("height cut at 8 a", left36 + 75 + 8 * kTextA, line3, line3 + h),
        TextStart("start date", 140, dateLine, dateLine + h),
        TextStart("comments", 140, dateLine + h + 1, dateLine + 2 * h + 1),
    };
}

// Analysis page: the header's a-based values, the event table's rules, the rule sentences and
// the summary's first lines.
std::vector<Mark> AnalysisMarks(int w, int ch)
{
    constexpr int kLabelH = 14;
    constexpr int kTextH = 13;
    constexpr int a = 5; // of the text font
    const int patientTop = 41;
    const int patientBottom = patientTop + 5 * kLabelH + 3; // 114
    const int datesTop = patientBottom + 5; // 119
    const int datesBottom = datesTop + 40; // 159
    const int line2 = patientTop + kTextH + 2;
    const int line3 = line2 + kTextH;
    const int line4 = line3 + kTextH + 3;
    const int left62 = 10 + w * 62 / 100;
    const int dateLine1 = datesTop + 5;
    const int dateLine2 = dateLine1 + kTextH + 1;
    const int dateLine3 = dateLine2 + kTextH + 1;
    const int boxTop = datesBottom + 10; // 169
    const int boxRight = w - 10;
    const int middle = 20 + (boxRight - 20) / 2;
    const int summaryTop = datesBottom + 213;
    const int y1 = summaryTop + 39;
    const int chartHeight = (ch - 10 - y1) * 35 / 100;
    return {
        Rule("title rule", w / 2, 35),
        Rule("patient block's rule", w / 2, patientBottom + 5),
        VerticalRule("event table's middle", middle, boxTop + 100),
        Rule("event table's bottom rule", w / 2, boxTop + 168),
        TextStart("name at 13 a", 10 + 13 * a, line2, line2 + kTextH),
        TextStart("age at 62 % + 8 a", left62 + 8 * a, line2, line2 + kTextH),
        TextEnd("age cut at 8 a", left62 + 16 * a, line2, line2 + kTextH),
        TextStart("ID at 6 a + 10", 10 + 6 * a + 10, line3, line3 + kTextH),
        TextStart("physician at 15 a + 10", 10 + 15 * a + 10, line4, line4 + kTextH),
        TextStart("start date at 15 a + 40", 10 + 15 * a + 40, dateLine1, dateLine1 + kTextH),
        TextStart("end date at 14 a + 30", 10 + 14 * a + 30, dateLine2, dateLine2 + kTextH),
        TextStart("comments at 18 a + 30", 10 + 18 * a + 30, dateLine3, dateLine3 + kTextH),
        TextStart("desaturation rule", 20, boxTop + 169, boxTop + 169 + kTextH),
        TextStart("pulse rule", 20, boxTop + 183, boxTop + 183 + kTextH),
        TextStart("\"Graphic Summary\"", 20, summaryTop, summaryTop + kLabelH),
        VerticalRule("SpO2 chart's axis", 40, y1 + chartHeight / 2),
        Rule("SpO2 chart's bottom", w / 2, y1 + chartHeight),
    };
}

struct ClientSize {
    int width;
    int height;
};
constexpr ClientSize kSizes[] = { { 1000, 700 }, { 1200, 800 } };
constexpr int kPrintDpi = 192;

class PagePositions : public AnalysisFrameTest {
protected:
    void SetUp() override
    {
        AnalysisFrameTest::SetUp();
        pdfPath = folder.path() + QStringLiteral("/page.pdf");
        AppPrinter().setOutputFileName(pdfPath);
        SetPrintDialogHook([](QPrintDialog&) { return int(QDialog::Accepted); });
        SetMessageBoxHook([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    }
    void TearDown() override
    {
        SetPrintDialogHook({});
        SetMessageBoxHook({});
        AppPrinter().setOutputFileName(QString());
        g_CurPatient = PatientRecord {};
        AnalysisFrameTest::TearDown();
    }

    // Checks the marks on the painted client and on the first page printed by print.
    void ExpectMarks(const QImage& client, const ClientSize& size, const std::vector<Mark>& marks,
        const std::function<void()>& print)
    {
        for (const Mark& mark : marks)
            ExpectMark(PageImage(client, size.width, size.height), mark);
        QFile::remove(pdfPath);
        print();
        const std::vector<QImage> pages = RenderPdfPages(pdfPath, kPrintDpi);
        ASSERT_FALSE(pages.empty());
        const PageImage printed(pages.front(), size.width, size.height, &AppPrinter(), kPrintDpi);
        for (const Mark& mark : marks)
            ExpectMark(printed, mark);
    }

    QTemporaryDir folder;
    QString pdfPath;
};
} // namespace

// The worked example first: at 1000 x 700 the header box is {10, 5, 990, 199}.
TEST_F(PagePositions, TrendPage)
{
    for (const ClientSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        LoadConstantRecording(300, 97, 72);
        LoadPatient();
        TrendHarness harness(size.width, size.height);
        const QImage client = harness.Paint();
        if (size.width == 1000) {
            ASSERT_EQ(harness.View().m_rcHeader, (TrendRect { 10, 5, 990, 199 }));
        }
        ExpectMarks(client, size, TrendMarks(size.width, size.height),
            [&] { harness.View().OnCommand(cmd::ID_FILE_PRINT); });
    }
}

// At 800 x 600 and more the patient block ends at 41 + 5 x 18 + 3 = 134 and the table at 179.
TEST_F(PagePositions, TablePage)
{
    for (const ClientSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        LoadConstantRecording(300, 97, 72);
        LoadPatient();
        TableHarness harness(size.width, size.height, 2, &frame);
        const QImage client = harness.Paint();
        ASSERT_EQ(harness.View().m_rcTable.top, 179);
        ExpectMarks(
            client, size, TableMarks(size.width), [&] { harness.View().OnCommand(cmd::ID_FILE_PRINT); });
    }
}

// The worked example first: five lines of the 14-pixel label font end the patient block at 114,
// the event table starts at 169, the name stands at 10 + 13 x 5 = 75 and the rule sentences at 338
// and 352.
TEST_F(PagePositions, AnalysisPage)
{
    for (const ClientSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        LoadConstantRecording(300, 97, 72);
        LoadPatient();
        frame.ComputeAnalysis();
        TableHarness harness(size.width, size.height, 3, &frame);
        const QImage client = harness.Paint();
        ASSERT_EQ(harness.View().m_rcPatient, (TrendRect { 10, 41, size.width - 10, 114 }));
        ASSERT_EQ(harness.View().m_rcDates, (TrendRect { 10, 119, size.width - 10, 159 }));
        ExpectMarks(client, size, AnalysisMarks(size.width, size.height),
            [&] { harness.View().OnCommand(cmd::ID_FILE_PRINT); });
    }
}
