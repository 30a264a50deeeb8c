#include "platform/spreadsheet_automation.h"

#include "platform/file_replacement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace platform {

namespace {

const QByteArray kOle2Signature = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
const QString kIntermediateName = QStringLiteral("sheet.xlsx");
const QString kConvertedName = QStringLiteral("sheet.xls");
constexpr std::chrono::milliseconds kConversionWaitSlice(40);

bool InsideSheet(int row, int column)
{
    return row >= 1 && row <= kSheetRowCount && column >= 1 && column <= kSheetColumnCount;
}

} // namespace

// Every value goes in as a text cell, so that nothing the user typed is read as a number or a formula.
bool SpreadsheetSheet::WriteIntermediateWorkbook(
    const SpreadsheetRange& cells, const QString& file, const QString& scratchFolder) const
{
    const QByteArray fileName = QFile::encodeName(file);
    QByteArray scratch = QFile::encodeName(scratchFolder);
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE; // rows are written in order and flushed as they go
    options.tmpdir = scratch.data();
    lxw_workbook* book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    bool written = sheet != nullptr;
    if (written && cells.ColumnWidth())
        written = worksheet_set_column(sheet, 0, kSheetColumnCount - 1, *cells.ColumnWidth(), nullptr)
            == LXW_NO_ERROR;
    for (int row = 1; written && row <= cells.LastRow(); ++row) {
        for (const auto& [column, text] : cells.RowCells(row)) {
            if (worksheet_write_string(sheet, static_cast<lxw_row_t>(row - 1),
                    static_cast<lxw_col_t>(column - 1), text.c_str(), nullptr)
                != LXW_NO_ERROR) {
                written = false;
                break;
            }
        }
        if (m_onSaveProgress)
            m_onSaveProgress({ SaveProgress::Stage::Writing, row, cells.LastRow(), {} });
    }
    // Closing also frees the workbook, whether or not the writes went well.
    return workbook_close(book) == LXW_NO_ERROR && written;
}

// Runs the converter in a process group of its own, so that a time-out ends every process it started.
// The wait is cut into slices, after each of which the caller hears how long the converter has run.
bool SpreadsheetSheet::RunConversion(
    const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout) const
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted())
        return false;
    QElapsedTimer running;
    running.start();
    while (!process.waitForFinished(
        static_cast<int>(std::clamp(timeout, std::chrono::milliseconds(1), kConversionWaitSlice).count()))) {
        if (process.state() == QProcess::NotRunning)
            break;
        const std::chrono::milliseconds converting(running.elapsed());
        if (converting >= timeout) {
            const qint64 group = process.processId();
            if (group > 0)
                ::kill(static_cast<pid_t>(-group), SIGKILL);
            process.kill();
            process.waitForFinished(-1);
            return false;
        }
        if (m_onSaveProgress)
            m_onSaveProgress({ SaveProgress::Stage::Converting, 0, 0, converting });
    }
    return process.exitStatus() == QProcess::NormalExit;
}

namespace {

bool IsExcel97Workbook(const QString& file)
{
    QFile converted(file);
    return converted.open(QIODevice::ReadOnly) && converted.read(kOle2Signature.size()) == kOle2Signature;
}

// Replaces the file at path with a copy of source in one step; path stays as it was on failure.
bool ReplaceWithCopy(const QString& source, const QString& path)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    FileReplacement output(path);
    constexpr qint64 kChunk = 1 << 20;
    while (output.IsGood() && !input.atEnd()) {
        const QByteArray chunk = input.read(kChunk);
        if (chunk.isEmpty() || !output.Write(chunk))
            return false;
    }
    return output.Commit();
}

} // namespace

bool SpreadsheetRange::SetItem(int row, int column, const QString& value)
{
    if (!InsideSheet(row, column))
        return false;
    if (static_cast<std::size_t>(row) > m_rows.size())
        m_rows.resize(static_cast<std::size_t>(row));
    Row& cells = m_rows[static_cast<std::size_t>(row - 1)];
    std::string text = value.toStdString();
    // Cells mostly arrive left to right, so the end is the usual place.
    if (cells.empty() || cells.back().first < column) {
        cells.emplace_back(column, std::move(text));
        return true;
    }
    const auto at = std::lower_bound(
        cells.begin(), cells.end(), column, [](const auto& cell, int wanted) { return cell.first < wanted; });
    if (at != cells.end() && at->first == column)
        at->second = std::move(text);
    else
        cells.emplace(at, column, std::move(text));
    return true;
}

QString SpreadsheetRange::Item(int row, int column) const
{
    if (!InsideSheet(row, column) || row > LastRow())
        return QString();
    const Row& cells = RowCells(row);
    const auto at = std::lower_bound(
        cells.begin(), cells.end(), column, [](const auto& cell, int wanted) { return cell.first < wanted; });
    return at != cells.end() && at->first == column ? QString::fromStdString(at->second) : QString();
}

const SpreadsheetRange::Row& SpreadsheetRange::RowCells(int row) const
{
    static const Row kNoCells;
    if (row < 1 || row > LastRow())
        return kNoCells;
    return m_rows[static_cast<std::size_t>(row - 1)];
}

SaveAsResult SpreadsheetSheet::SaveAs(const QString& path) const
{
    QTemporaryDir work;
    QTemporaryDir profile;
    if (!work.isValid() || !profile.isValid())
        return SaveAsResult::NotConverted;
    const QString intermediate = work.filePath(kIntermediateName);
    const QString outFolder = work.filePath(QStringLiteral("out"));
    if (!QDir().mkpath(outFolder) || !WriteIntermediateWorkbook(m_cells, intermediate, work.path()))
        return SaveAsResult::NotConverted;
    const QStringList arguments {
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("-env:UserInstallation=")
            + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
        QStringLiteral("--convert-to"),
        QStringLiteral("xls:MS Excel 97"),
        QStringLiteral("--outdir"),
        outFolder,
        intermediate,
    };
    if (!RunConversion(m_program, arguments, m_timeout))
        return SaveAsResult::NotConverted;
    const QString converted = QDir(outFolder).filePath(kConvertedName);
    if (!IsExcel97Workbook(converted))
        return SaveAsResult::NotConverted;
    return ReplaceWithCopy(converted, path) ? SaveAsResult::Saved : SaveAsResult::NotWritten;
}

SpreadsheetWorkbook& SpreadsheetWorkbooks::Add()
{
    m_books.push_back(
        std::make_unique<SpreadsheetWorkbook>(m_application.Program(), m_application.ConversionTimeout()));
    return *m_books.back();
}

std::unique_ptr<SpreadsheetApplication> SpreadsheetApplication::Create(
    const QString& program, std::chrono::milliseconds conversionTimeout)
{
    const QString found = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(found);
    if (found.isEmpty() || !info.isFile() || !info.isExecutable())
        return nullptr;
    return std::unique_ptr<SpreadsheetApplication>(new SpreadsheetApplication(found, conversionTimeout));
}

SpreadsheetApplication::SpreadsheetApplication(QString program, std::chrono::milliseconds timeout)
    : m_program(std::move(program))
    , m_timeout(timeout)
    , m_workbooks(*this)
{
}

void SpreadsheetApplication::Quit()
{
    m_workbooks.m_books.clear();
    m_quit = true;
}

} // namespace platform
