#include "platform/spreadsheet_automation.h"
#include "support/file_contents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using platform::SaveAsResult;
using platform::SpreadsheetApplication;
using platform::SpreadsheetRange;
using platform::SpreadsheetSheet;

namespace {

using test_support::ReadAll;
using test_support::WriteAll;

const QByteArray kOle2Signature = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

// A stand-in converter: a shell script that notes its arguments in <script>.args, then runs body
// with $out set to the folder named after --outdir.
QString WriteConverter(const QTemporaryDir& dir, const QByteArray& body)
{
    const QString path = dir.filePath(QStringLiteral("converter"));
    const QByteArray script
        = "#!/bin/sh\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
          "out=''; prev=''\n"
          "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; done\n"
        + body + "\n";
    WriteAll(path, script);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

std::unique_ptr<SpreadsheetApplication> StartWith(
    const QString& program, std::chrono::milliseconds timeout = platform::kDefaultConversionTimeout)
{
    return SpreadsheetApplication::Create(program, timeout);
}

struct ColumnInfo {
    int first;
    int last;
    int width; // 1/256 of a character
};

// The COLINFO records of an Excel 97 workbook, found in its bytes (enough for a small file, whose
// workbook stream is stored in one run).
std::vector<ColumnInfo> ColumnInfos(const QByteArray& workbook)
{
    const auto word = [&workbook](qsizetype at) {
        return static_cast<int>(static_cast<unsigned char>(workbook[at]))
            | static_cast<int>(static_cast<unsigned char>(workbook[at + 1])) << 8;
    };
    std::vector<ColumnInfo> infos;
    const QByteArray header = QByteArrayLiteral("\x7D\x00\x0C\x00");
    for (qsizetype at = workbook.indexOf(header); at >= 0 && at + 10 <= workbook.size();
         at = workbook.indexOf(header, at + 1))
        infos.push_back({ word(at + 4), word(at + 6), word(at + 8) });
    return infos;
}

} // namespace

TEST(SpreadsheetRange, CollectsOneTextPerCell)
{
    SpreadsheetRange cells;
    EXPECT_FALSE(cells.ColumnWidth());
    struct Put {
        int row;
        int column;
        const char16_t* value;
        bool stored;
    };
    const Put puts[] = {
        { 1, 1, u"PatId", true },
        { 1, 3, u"third", true },
        { 1, 2, u"second", true }, // before a cell already in its row
        { 1, 3, u"replaced", true },
        { 65536, 256, u"last cell", true },
        { 2, 1, u"=1+1", true }, // kept as text
        { 3, 1, u"N\u00e9 \u4e2d", true },
        { 0, 1, u"x", false },
        { 65537, 1, u"x", false },
        { 1, 0, u"x", false },
        { 1, 257, u"x", false },
        { -1, -1, u"x", false },
    };
    for (const Put& put : puts)
        EXPECT_EQ(cells.SetItem(put.row, put.column, QString::fromUtf16(put.value)), put.stored) << put.row;
    cells.SetColumnWidth(10);

    struct Cell {
        int row;
        int column;
        const char16_t* text;
    };
    const Cell expected[] = {
        { 1, 1, u"PatId" },
        { 1, 2, u"second" },
        { 1, 3, u"replaced" },
        { 1, 4, u"" },
        { 65536, 256, u"last cell" },
        { 2, 1, u"=1+1" },
        { 3, 1, u"N\u00e9 \u4e2d" },
        { 4, 1, u"" },
        { 0, 1, u"" },
        { 65537, 1, u"" },
    };
    for (const Cell& cell : expected)
        EXPECT_EQ(cells.Item(cell.row, cell.column), QString::fromUtf16(cell.text))
            << cell.row << "," << cell.column;
    EXPECT_EQ(cells.RowCells(1).size(), 3u);
    EXPECT_EQ(cells.LastRow(), 65536);
    EXPECT_EQ(cells.ColumnWidth(), 10.0);
}

TEST(SpreadsheetApplication, CreatingNeedsTheConverter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notExecutable = dir.filePath(QStringLiteral("plain"));
    WriteAll(notExecutable, "#!/bin/sh\n");
    EXPECT_EQ(StartWith(dir.filePath(QStringLiteral("missing"))), nullptr);
    EXPECT_EQ(StartWith(notExecutable), nullptr);
    EXPECT_EQ(StartWith(dir.path()), nullptr); // a folder
    EXPECT_EQ(StartWith(QStringLiteral("tandrel-no-such-converter")), nullptr);

    const std::unique_ptr<SpreadsheetApplication> app = StartWith(WriteConverter(dir, ""));
    ASSERT_NE(app, nullptr);
    app->SetVisible(false);
    app->SetUserControl(true);
    EXPECT_FALSE(app->Visible());
    EXPECT_TRUE(app->UserControl());
    platform::SpreadsheetSheets& sheets = app->Workbooks().Add().Sheets();
    EXPECT_EQ(app->Workbooks().Count(), 1);
    EXPECT_NE(sheets.Item(1), nullptr);
    EXPECT_EQ(sheets.Item(0), nullptr);
    EXPECT_EQ(sheets.Item(2), nullptr);
    app->Quit();
    EXPECT_TRUE(app->HasQuit());
    EXPECT_EQ(app->Workbooks().Count(), 0);
}

// The converter is started without a shell: a path full of shell syntax is one argument, and the
// converted file replaces the chosen one.
TEST(SpreadsheetSheet, SaveAsHandsTheWorkbookToTheConverterAndMovesItsResult)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString converter = WriteConverter(dir,
        "cp \"$(eval echo \\${$#})\" \"$0.input\"\n"
        "printf '\\320\\317\\021\\340\\241\\261\\032\\341converted' > \"$out/sheet.xls\"");
    const std::unique_ptr<SpreadsheetApplication> app = StartWith(converter);
    ASSERT_NE(app, nullptr);
    SpreadsheetSheet* sheet = app->Workbooks().Add().Sheets().Item(1);
    ASSERT_NE(sheet, nullptr);
    sheet->Cells().SetItem(1, 1, QStringLiteral("PatId"));
    const QString path = dir.filePath(QStringLiteral("it's a \"test\"; $(touch pwned) `x` & b.xls"));
    WriteAll(path, "an older file");

    ASSERT_EQ(sheet->SaveAs(path), SaveAsResult::Saved);

    EXPECT_EQ(ReadAll(path), kOle2Signature + "converted");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    const QStringList arguments
        = QString::fromUtf8(ReadAll(converter + ".args")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 8) << arguments.join('|').toStdString();
    EXPECT_EQ(arguments.mid(0, 2), (QStringList { "--headless", "--norestore" }));
    EXPECT_TRUE(arguments[2].startsWith("-env:UserInstallation=file:///")) << arguments[2].toStdString();
    EXPECT_EQ(arguments.mid(3, 3), (QStringList { "--convert-to", "xls:MS Excel 97", "--outdir" }));
    EXPECT_TRUE(arguments[7].endsWith(".xlsx"));
    // The private profile and the temporary folders are gone afterwards.
    EXPECT_FALSE(QDir(arguments[6]).exists());
    EXPECT_FALSE(QFile::exists(arguments[7]));
    EXPECT_FALSE(QDir(QUrl(arguments[2].section('=', 1)).toLocalFile()).exists());
    // What the converter got is a zipped workbook.
    EXPECT_TRUE(ReadAll(converter + ".input").startsWith("PK"));
}

TEST(SpreadsheetSheet, FailedConversionLeavesTheChosenFileAsItWas)
{
    struct Case {
        const char* what;
        QByteArray body;
    };
    const Case cases[] = {
        { "no result", "exit 0" },
        { "not a workbook", "printf 'PK\\003\\004 something else' > \"$out/sheet.xls\"" },
        { "empty result", ": > \"$out/sheet.xls\"" },
        { "runs past its time", "sleep 30" },
        { "its child runs past its time", "( sleep 2; touch \"$0.late\" ) & wait" },
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString converter = WriteConverter(dir, c.body);
        const std::unique_ptr<SpreadsheetApplication> app
            = StartWith(converter, std::chrono::milliseconds(1500));
        ASSERT_NE(app, nullptr);
        SpreadsheetSheet* sheet = app->Workbooks().Add().Sheets().Item(1);
        sheet->Cells().SetItem(1, 1, QStringLiteral("x"));
        const QString existing = dir.filePath(QStringLiteral("kept.xls"));
        WriteAll(existing, "an older file");
        const QString fresh = dir.filePath(QStringLiteral("fresh.xls"));
        QElapsedTimer timer;
        timer.start();

        EXPECT_EQ(sheet->SaveAs(existing), SaveAsResult::NotConverted) << c.what;
        EXPECT_EQ(sheet->SaveAs(fresh), SaveAsResult::NotConverted) << c.what;

        EXPECT_LT(timer.elapsed(), 25000) << c.what; // the time-out ended the converter
        EXPECT_EQ(ReadAll(existing), "an older file") << c.what;
        EXPECT_FALSE(QFile::exists(fresh)) << c.what;
        EXPECT_FALSE(QFile::exists(converter + ".late")) << c.what; // nothing it started lives on
    }
}

// A caller on the user-interface thread hears from SaveAs after every row it writes and all along
// the converter's run, up to its time-out.
TEST(SpreadsheetSheet, SaveAsReportsEachRowAndKeepsReportingWhileTheConverterRuns)
{
    struct Case {
        const char* what;
        QByteArray body;
        bool saved;
    };
    const Case cases[] = {
        { "a slow converter",
            "sleep 1; printf '\\320\\317\\021\\340\\241\\261\\032\\341x' > \"$out/sheet.xls\"", true },
        { "a converter past its time", "sleep 30", false },
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::unique_ptr<SpreadsheetApplication> app
            = StartWith(WriteConverter(dir, c.body), std::chrono::milliseconds(2000));
        ASSERT_NE(app, nullptr);
        SpreadsheetSheet* sheet = app->Workbooks().Add().Sheets().Item(1);
        for (int row = 1; row <= 3; ++row)
            sheet->Cells().SetItem(row, 1, QStringLiteral("x"));
        std::vector<int> rows;
        std::vector<std::chrono::milliseconds> converting;
        sheet->SetSaveProgressHandler([&](const platform::SaveProgress& progress) {
            if (progress.stage == platform::SaveProgress::Stage::Writing) {
                EXPECT_TRUE(converting.empty()) << c.what;
                EXPECT_EQ(progress.rowCount, 3) << c.what;
                rows.push_back(progress.rowsWritten);
            } else {
                converting.push_back(progress.converting);
            }
        });

        const QString path = dir.filePath(QStringLiteral("r.xls"));
        sheet->SaveAs(path);
        EXPECT_EQ(QFile::exists(path), c.saved) << c.what;

        EXPECT_EQ(rows, (std::vector<int> { 1, 2, 3 })) << c.what;
        ASSERT_GE(converting.size(), 10u) << c.what;
        EXPECT_TRUE(std::is_sorted(converting.begin(), converting.end())) << c.what;
        EXPECT_GE(converting.back(), std::chrono::milliseconds(800)) << c.what;
        EXPECT_LE(converting.back(), std::chrono::milliseconds(2000)) << c.what;
    }
}

TEST(SpreadsheetSheet, ChosenFolderThatCannotBeWrittenFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<SpreadsheetApplication> app = StartWith(WriteConverter(
        dir, "printf '\\320\\317\\021\\340\\241\\261\\032\\341converted' > \"$out/sheet.xls\""));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(
        app->Workbooks().Add().Sheets().Item(1)->SaveAs(dir.filePath(QStringLiteral("no-folder/r.xls"))),
        SaveAsResult::NotWritten);
}

// A real conversion, read back as comma-separated text by the office suite itself.
TEST(SpreadsheetSheet, RealConversionKeepsEveryTextCell)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    const std::unique_ptr<SpreadsheetApplication> app = SpreadsheetApplication::Create();
    ASSERT_NE(app, nullptr);
    SpreadsheetSheet* sheet = app->Workbooks().Add().Sheets().Item(1);
    ASSERT_NE(sheet, nullptr);
    platform::SpreadsheetRange& cells = sheet->Cells();
    cells.SetItem(1, 1, QStringLiteral("PatId"));
    cells.SetItem(1, 2, QStringLiteral("Name :"));
    cells.SetItem(2, 1, QStringLiteral("007"));
    cells.SetItem(2, 2, QStringLiteral("=1+1"));
    cells.SetItem(4, 3, QStringLiteral("07/21/10"));
    cells.SetItem(5, 7, QStringLiteral("8:5:3"));
    cells.SetColumnWidth(10);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("real export.xls"));

    ASSERT_EQ(sheet->SaveAs(path), SaveAsResult::Saved);

    const QByteArray workbook = ReadAll(path);
    ASSERT_TRUE(workbook.startsWith(kOle2Signature));
    // Every column 10 characters wide: 75 pixels of a 7-pixel digit, 2742 units of 1/256.
    const std::vector<ColumnInfo> infos = ColumnInfos(workbook);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].first, 0);
    EXPECT_GE(infos[0].last, 255);
    EXPECT_NEAR(infos[0].width, 2742, 8);
    QTemporaryDir profile;
    QProcess process;
    process.start(QStringLiteral("soffice"),
        { QStringLiteral("--headless"), QStringLiteral("--norestore"),
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
            QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), dir.path(),
            path });
    ASSERT_TRUE(process.waitForFinished(240000));
    QByteArray csv = ReadAll(dir.filePath(QStringLiteral("real export.csv")));
    EXPECT_EQ(csv.replace("\r\n", "\n"),
        "PatId,Name :,,,,,\n"
        "007,=1+1,,,,,\n"
        ",,,,,,\n"
        ",,07/21/10,,,,\n"
        ",,,,,,8:5:3\n");
}
