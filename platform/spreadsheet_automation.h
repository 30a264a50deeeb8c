// The spreadsheet application behind the workbook export: a small object model with the calls the
// export makes (Visible, UserControl, Workbooks.Add, Sheets.Item, Cells.Item, ColumnWidth, SaveAs,
// Quit). The cells are collected in memory; SaveAs writes them to an intermediate workbook (every
// value a text cell) and has the office suite, run headless with a private profile, convert it to
// an Excel 97 workbook, which then replaces the file at the chosen path in one step.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

inline constexpr int kSheetRowCount = 65536; // rows of an Excel 97 sheet
inline constexpr int kSheetColumnCount = 256; // columns of an Excel 97 sheet (A to IV)
inline constexpr std::chrono::milliseconds kDefaultConversionTimeout = std::chrono::minutes(10);

// Where SaveAs stands, for a caller that keeps a progress display alive: the rows of the
// intermediate workbook written so far, then how long the converter has been running.
struct SaveProgress {
    enum class Stage { Writing, Converting };
    Stage stage = Stage::Writing;
    int rowsWritten = 0;
    int rowCount = 0;
    std::chrono::milliseconds converting { 0 };
};
using SaveProgressHandler = std::function<void(const SaveProgress&)>;

// The range of all cells of one sheet: one text per cell and one width for every column.
class SpreadsheetRange {
public:
    // Stores value in the cell (1-based row and column). False when the cell lies outside the sheet.
    bool SetItem(int row, int column, const QString& value);
    // The cell's text; empty for a cell never set or outside the sheet.
    QString Item(int row, int column) const;

    // Width of every column, in characters of the default font.
    void SetColumnWidth(double width) { m_columnWidth = width; }
    std::optional<double> ColumnWidth() const { return m_columnWidth; }

    // Rows 1 to LastRow() may hold cells; 0 when none was set.
    int LastRow() const { return static_cast<int>(m_rows.size()); }
    // The cells of one row as (1-based column, UTF-8 text), ordered by column.
    using Row = std::vector<std::pair<int, std::string>>;
    const Row& RowCells(int row) const;

private:
    std::vector<Row> m_rows; // index row - 1
    std::optional<double> m_columnWidth;
};

enum class SaveAsResult {
    Saved,
    // The intermediate workbook, the conversion, its time-out or a result that is no Excel 97 workbook.
    NotConverted,
    // The converted workbook could not be written at the path: no folder, no right, a full disk.
    NotWritten,
};

class SpreadsheetSheet {
public:
    explicit SpreadsheetSheet(QString program, std::chrono::milliseconds timeout)
        : m_program(std::move(program))
        , m_timeout(timeout)
    {
    }
    // Called on the caller's thread while SaveAs works: after every row of the intermediate
    // workbook, and every few tens of milliseconds while the converter runs.
    void SetSaveProgressHandler(SaveProgressHandler handler) { m_onSaveProgress = std::move(handler); }

    SpreadsheetRange& Cells() { return m_cells; }
    const SpreadsheetRange& Cells() const { return m_cells; }

    // Writes the sheet as an Excel 97 workbook at path. On any failure the file at path is left as
    // it was.
    SaveAsResult SaveAs(const QString& path) const;

private:
    QString m_program;
    std::chrono::milliseconds m_timeout;
    SpreadsheetRange m_cells;
    SaveProgressHandler m_onSaveProgress;

    // The steps of SaveAs that take long, reporting to m_onSaveProgress as they go.
    bool WriteIntermediateWorkbook(
        const SpreadsheetRange& cells, const QString& file, const QString& scratchFolder) const;
    bool RunConversion(
        const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout) const;
};

// The sheets of a new workbook: one sheet, item 1.
class SpreadsheetSheets {
public:
    explicit SpreadsheetSheets(const QString& program, std::chrono::milliseconds timeout)
        : m_first(program, timeout)
    {
    }

    // The sheet at the 1-based index; null when there is none.
    SpreadsheetSheet* Item(short index) { return index == 1 ? &m_first : nullptr; }
    short Count() const { return 1; }

private:
    SpreadsheetSheet m_first;
};

class SpreadsheetWorkbook {
public:
    explicit SpreadsheetWorkbook(const QString& program, std::chrono::milliseconds timeout)
        : m_sheets(program, timeout)
    {
    }

    SpreadsheetSheets& Sheets() { return m_sheets; }

private:
    SpreadsheetSheets m_sheets;
};

class SpreadsheetApplication;

class SpreadsheetWorkbooks {
public:
    // A new, empty workbook, owned by the collection.
    SpreadsheetWorkbook& Add();
    int Count() const { return static_cast<int>(m_books.size()); }

private:
    friend class SpreadsheetApplication;
    explicit SpreadsheetWorkbooks(const SpreadsheetApplication& application)
        : m_application(application)
    {
    }

    const SpreadsheetApplication& m_application;
    std::vector<std::unique_ptr<SpreadsheetWorkbook>> m_books;
};

class SpreadsheetApplication {
public:
    // The application served by program (found on PATH when it is a bare name); null when the
    // program cannot be found or run.
    static std::unique_ptr<SpreadsheetApplication> Create(const QString& program = QStringLiteral("soffice"),
        std::chrono::milliseconds conversionTimeout = kDefaultConversionTimeout);

    SpreadsheetApplication(const SpreadsheetApplication&) = delete;
    SpreadsheetApplication& operator=(const SpreadsheetApplication&) = delete;

    void SetVisible(bool visible) { m_visible = visible; }
    bool Visible() const { return m_visible; }
    void SetUserControl(bool userControl) { m_userControl = userControl; }
    bool UserControl() const { return m_userControl; }

    SpreadsheetWorkbooks& Workbooks() { return m_workbooks; }

    // Ends the instance: its workbooks are closed unsaved.
    void Quit();
    bool HasQuit() const { return m_quit; }

    const QString& Program() const { return m_program; }
    std::chrono::milliseconds ConversionTimeout() const { return m_timeout; }

private:
    SpreadsheetApplication(QString program, std::chrono::milliseconds timeout);

    QString m_program; // absolute path of the converter
    std::chrono::milliseconds m_timeout;
    bool m_visible = false;
    bool m_userControl = false;
    bool m_quit = false;
    SpreadsheetWorkbooks m_workbooks;
};

} // namespace platform
