#pragma once

#include "core/Decimal.h"
#include "report/ColumnTable.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kovra {
class DocumentFile;
}

namespace kovra::report {

// One worksheet written to an .xlsx file, row by row (rows must come in
// order: the book keeps only the current row in memory). The file is a
// document (core/DocumentFile): it takes its name whole at close(), never
// before. Numbers and dates
// are written as such, with the display pattern as their number format.
class XlsxBook {
public:
    // A streamed book keeps only the current row in memory; one that is not
    // streamed may also merge cells (a small sheet laid out as a grid shows it).
    explicit XlsxBook(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"), bool streamed = true);
    ~XlsxBook();
    XlsxBook(const XlsxBook &) = delete;
    XlsxBook &operator=(const XlsxBook &) = delete;

    void text(int row, int col, const QString &text, bool bold = false);
    void number(int row, int col, const Decimal &value, const QString &pattern, bool bold = false);
    void date(int row, int col, const QDate &value, const QString &pattern, bool bold = false);
    // A value as the pattern says: a number, a date, or else its text.
    void value(int row, int col, const QVariant &value, const QString &pattern, bool bold = false);

    // A column's pattern, its kind and its sheet formats, worked out once and
    // used for every cell of the column.
    struct CellFormat {
        QString pattern;
        PatternKind kind = PatternKind::None;
        bool bold = false;
        lxw_format *format = nullptr; // the pattern's own (numbers, dates)
        lxw_format *plain = nullptr;  // for text: bold or none
    };
    CellFormat cellFormat(const QString &pattern, bool bold);
    void value(int row, int col, const QVariant &value, const CellFormat &f);
    void value(int row, int col, const Cell &value, const CellFormat &f);
    void number(int row, int col, const Decimal &value, const CellFormat &f);
    // A cell as a grid shows it: a Decimal as a number with the pattern, any
    // other value as its text; bold, a font colour (0xRRGGBB, negative: none)
    // and an alignment.
    struct CellStyle {
        QString pattern;
        bool bold = false;
        int colour = -1;
        std::optional<Align> align;
    };
    void cell(int row, int col, const QVariant &value, const CellStyle &style);
    // One text over the columns firstCol to lastCol of a row (not streamed books).
    void merge(int row, int firstCol, int lastCol, const QString &text, const CellStyle &style);

    void columnWidth(int col, double chars);
    void freezeRows(int rows);
    // Finishes the file; throws std::runtime_error when it cannot be written.
    void close();

    // A display pattern as a spreadsheet number format ("dd-MM-yyyy" -> "dd-mm-yyyy").
    static QString sheetFormat(const QString &pattern);

private:
    lxw_format *format(const QString &pattern, bool bold);
    lxw_format *format(const CellStyle &style);
    void check(int error, const char *what);

    QString m_path;
    std::unique_ptr<DocumentFile> m_file;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QHash<QString, lxw_format *> m_formats[2]; // by pattern: plain, bold
    QHash<QString, lxw_format *> m_styles;     // by pattern, bold, colour and alignment
};

} // namespace kovra::report
