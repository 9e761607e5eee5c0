/*
 * Writes a one-sheet .xlsx file through libxlsxwriter, whose functions are looked up at run time
 * and kept in one table for the whole process. A book is built at the temporary path of a
 * DocumentFile, filled through the cell methods, and committed only by close(); a book destroyed
 * before that is ended without the commit. Values become numbers, dates or text according to the
 * kind of their pattern, and what does not suit the pattern falls back to text. Formats are made
 * once per book and cached, and they belong to the workbook, so nothing may be written after
 * close().
 */
#include "report/XlsxBook.h"

#include "core/DocumentFile.h"
#include "db/Query.h"
#include "report/ReportLayout.h"

#include <QFile>

#include <xlsxwriter.h>

#include <dlfcn.h>

namespace kovra::report {

namespace {

// The writer's functions, from the library loaded with its own dependencies
// bound ahead of the program's (QuaZip defines minizip's names as well).
struct Writer {
// decltype takes only the type of the header's declaration, so the calls stay type-checked while
// the program needs no link to the library.
#define KOVRA_XLSX_FN(name) decltype(&::name) name = nullptr;
    // A function added here must also be added to the lookup list in writer(): only names looked
    // up there are checked, and a field left out stays null until it is called.
    KOVRA_XLSX_FN(workbook_new_opt)
    KOVRA_XLSX_FN(workbook_add_worksheet)
    KOVRA_XLSX_FN(workbook_add_format)
    KOVRA_XLSX_FN(workbook_close)
    KOVRA_XLSX_FN(format_set_bold)
    KOVRA_XLSX_FN(format_set_num_format)
    KOVRA_XLSX_FN(worksheet_write_string)
    KOVRA_XLSX_FN(worksheet_write_number)
    KOVRA_XLSX_FN(worksheet_write_datetime)
    KOVRA_XLSX_FN(worksheet_set_column)
    KOVRA_XLSX_FN(worksheet_freeze_panes)
    KOVRA_XLSX_FN(lxw_strerror)
    KOVRA_XLSX_FN(worksheet_merge_range)
    KOVRA_XLSX_FN(format_set_font_color)
    KOVRA_XLSX_FN(format_set_align)
#undef KOVRA_XLSX_FN
    QString error;
};

// Under the address sanitizer its own dlopen refuses a library bound ahead
// of the program, so the C library's is called: the writer then allocates
// from the C library's heap, apart from the sanitizer's, and nothing it
// allocates is freed by the program or the other way round.
void *openWriter(const char *path)
{
#if defined(__SANITIZE_ADDRESS__)
    using Open = void *(*)(const char *, int);
    // Null where the C library has no dlopen of this symbol version; the plain call below then
    // serves.
    static const auto libcOpen = reinterpret_cast<Open>(dlvsym(RTLD_DEFAULT, "dlopen", "GLIBC_2.34"));
    if (libcOpen)
        return libcOpen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
    // RTLD_NOW binds every function at load, so an unresolved one fails here and not in the middle
    // of a book. RTLD_DEEPBIND makes the library prefer its own dependencies' names, and
    // RTLD_LOCAL keeps its names from libraries loaded later.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
}

const Writer &writer()
{
    // Filled once, on first use. A failure is stored in `error` instead of thrown from the
    // initializer, which would make the next call try again; so after a failed load each call
    // throws the same message. The library is not closed, as the pointers are used until the
    // program ends.
    static const Writer w = [] {
        Writer w;
        void *lib = openWriter(KOVRA_XLSXWRITER_LIBRARY);
        if (!lib)
            lib = openWriter("libxlsxwriter.so.4");
        // The configured path and then the loader's own search have failed; dlerror tells of the
        // second attempt.
        if (!lib) {
            w.error = QString::fromLocal8Bit(dlerror());
            return w;
        }
        bool ok = true;
        auto get = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            ok = ok && fn;
        };
// The field and the symbol come from the same word, so the two cannot differ.
#define KOVRA_XLSX_GET(name) get(w.name, #name);
        KOVRA_XLSX_GET(workbook_new_opt)
        KOVRA_XLSX_GET(workbook_add_worksheet)
        KOVRA_XLSX_GET(workbook_add_format)
        KOVRA_XLSX_GET(workbook_close)
        KOVRA_XLSX_GET(format_set_bold)
        KOVRA_XLSX_GET(format_set_num_format)
        KOVRA_XLSX_GET(worksheet_write_string)
        KOVRA_XLSX_GET(worksheet_write_number)
        KOVRA_XLSX_GET(worksheet_write_datetime)
        KOVRA_XLSX_GET(worksheet_set_column)
        KOVRA_XLSX_GET(worksheet_freeze_panes)
        KOVRA_XLSX_GET(lxw_strerror)
        KOVRA_XLSX_GET(worksheet_merge_range)
        KOVRA_XLSX_GET(format_set_font_color)
        KOVRA_XLSX_GET(format_set_align)
#undef KOVRA_XLSX_GET
        if (!ok)
            w.error = QStringLiteral("The spreadsheet writer library lacks a function.");
        return w;
    }();
    if (!w.error.isEmpty())
        throw std::runtime_error("Cannot load the spreadsheet writer: " + w.error.toStdString());
    return w;
}

// The double a cell holds for an amount: the nearest one to the exact
// value, which the sheet writes back as the amount itself (686176.53, never
// 686176.5299999999); the cell's number format shows its places.
double cellNumber(const Decimal &value) { return QString(value.toString()).toDouble(); }

} // namespace

// With `streamed` the library keeps only the current row in memory and writes it out when a later
// one begins, so cells must then come in row order: a row already passed cannot be filled in.
XlsxBook::XlsxBook(const QString &path, const QString &sheetName, bool streamed)
    : m_path(path), m_file(std::make_unique<DocumentFile>(path))
{
    lxw_workbook_options options{};
    options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
    m_book = writer().workbook_new_opt(QFile::encodeName(m_file->temporaryPath()).constData(), &options);
    if (!m_book)
        throw std::runtime_error(QStringLiteral("Cannot create %1.").arg(path).toStdString());
    // Sheet names may not hold []:*?/\ and are at most 31 characters.
    QString name = sheetName;
    // Replaced one for one, so "Tax 1/2" becomes "Tax 1_2".
    for (QChar &ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch))
            ch = QLatin1Char('_');
    name = name.left(31);
    if (name.isEmpty())
        name = QStringLiteral("Sheet1");
    m_sheet = writer().workbook_add_worksheet(m_book, name.toUtf8().constData());
    // The destructor does not run for a constructor that throws, so the workbook is released here.
    if (!m_sheet) {
        writer().workbook_close(m_book);
        m_book = nullptr;
        throw std::runtime_error(QStringLiteral("Cannot create the sheet of %1.").arg(path).toStdString());
    }
}

// The result of workbook_close is ignored, since a destructor must not throw. The file object is a
// member and outlives this body, so the temporary path still stands while the library ends the
// book.
XlsxBook::~XlsxBook()
{
    // an unfinished book is let go; its file never takes the name
    if (m_book)
        writer().workbook_close(m_book);
}

// The three parts are given to one arg() call, which fills them in a single pass: a path holding
// "%3" is left as it is.
void XlsxBook::check(int error, const char *what)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(QStringLiteral("%1 (%2): %3")
                                     .arg(QString::fromUtf8(what), m_path,
                                          QString::fromUtf8(writer().lxw_strerror(lxw_error(error))))
                                     .toStdString());
}

// Null stands for the library's default format. Formats are cached by pattern, bold ones apart;
// without the cache each cell would add another format to the workbook.
lxw_format *XlsxBook::format(const QString &pattern, bool bold)
{
    if (pattern.isEmpty() && !bold)
        return nullptr;
    QHash<QString, lxw_format *> &formats = m_formats[bold ? 1 : 0];
    auto it = formats.constFind(pattern);
    if (it != formats.constEnd())
        return *it;
    lxw_format *f = writer().workbook_add_format(m_book);
    if (bold)
        writer().format_set_bold(f);
    if (!pattern.isEmpty())
        writer().format_set_num_format(f, sheetFormat(pattern).toUtf8().constData());
    formats.insert(pattern, f);
    return f;
}

// Date patterns use Qt's letters, where M is the month; sheets write months and hours in small
// letters, so "dd-MM-yyyy" becomes "dd-mm-yyyy". Other patterns pass unchanged.
QString XlsxBook::sheetFormat(const QString &pattern)
{
    if (patternKind(pattern) != PatternKind::Date)
        return pattern;
    QString f = pattern;
    f.replace(QLatin1Char('M'), QLatin1Char('m'));
    f.replace(QLatin1Char('H'), QLatin1Char('h'));
    return f;
}

void XlsxBook::text(int row, int col, const QString &text, bool bold)
{
    // An empty bold text is still written, so that the cell carries its format.
    if (text.isEmpty() && !bold)
        return;
    check(writer().worksheet_write_string(m_sheet, row, lxw_col_t(col), text.toUtf8().constData(), format(QString(), bold)),
          "Cannot write a cell");
}

void XlsxBook::number(int row, int col, const Decimal &value, const QString &pattern, bool bold)
{
    check(writer().worksheet_write_number(m_sheet, row, lxw_col_t(col), cellNumber(value), format(pattern, bold)),
          "Cannot write a cell");
}

void XlsxBook::date(int row, int col, const QDate &value, const QString &pattern, bool bold)
{
    if (!value.isValid())
        return;
    // A sheet stores a date as a day number, so without a date format 1 January 2024 would show as
    // 45292; hence the default pattern.
    lxw_datetime dt{value.year(), value.month(), value.day(), 0, 0, 0.0};
    check(writer().worksheet_write_datetime(m_sheet, row, lxw_col_t(col), &dt,
                                   format(pattern.isEmpty() ? QStringLiteral("dd-MM-yyyy") : pattern, bold)),
          "Cannot write a cell");
}

// Works out the format again for each cell. For a whole column, call cellFormat() once and pass
// its result to the other overload.
void XlsxBook::value(int row, int col, const QVariant &v, const QString &pattern, bool bold)
{
    value(row, col, v, cellFormat(pattern, bold));
}

// Settles the pattern's kind and both formats ahead of the cells. `plain` has no number format and
// is for values that end up as text, whatever the pattern.
XlsxBook::CellFormat XlsxBook::cellFormat(const QString &pattern, bool bold)
{
    CellFormat f;
    f.pattern = pattern;
    f.kind = patternKind(pattern);
    f.bold = bold;
    f.plain = format(QString(), bold);
    if (f.kind == PatternKind::Date)
        f.format = format(pattern, bold);
    else if (f.kind == PatternKind::Number)
        f.format = format(pattern, bold);
    return f;
}

void XlsxBook::number(int row, int col, const Decimal &value, const CellFormat &f)
{
    check(writer().worksheet_write_number(m_sheet, row, lxw_col_t(col), cellNumber(value), f.format), "Cannot write a cell");
}

// A null value leaves the cell untouched, even in bold. A value that cannot be read as its
// pattern's kind leaves the switch and is written as text.
void XlsxBook::value(int row, int col, const QVariant &v, const CellFormat &f)
{
    if (!v.isValid() || v.isNull())
        return;
    switch (f.kind) {
    case PatternKind::Number:
        if (v.typeId() != QMetaType::QString || Decimal::parse(v.toString())) {
            // Only a value that is no number is caught here; a failed write throws
            // std::runtime_error from check() and goes on to the caller.
            try {
                number(row, col, Decimal::fromVariant(v), f);
                return;
            } catch (const std::invalid_argument &) {
            }
        }
        break;
    case PatternKind::Date: {
        const QDate d = db::Query::toDate(v);
        if (d.isValid()) {
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
            check(writer().worksheet_write_datetime(m_sheet, row, lxw_col_t(col), &dt, f.format), "Cannot write a cell");
            return;
        }
        break;
    }
    case PatternKind::None: break;
    }
    const QString shown = formatValue(v, f.pattern, f.kind);
    if (shown.isEmpty() && !f.bold)
        return;
    check(writer().worksheet_write_string(m_sheet, row, lxw_col_t(col), shown.toUtf8().constData(), f.plain),
          "Cannot write a cell");
}

// Takes the short way when the cell's kind and the pattern's agree. A text under a number pattern
// goes through the QVariant overload instead, which can still store it as a number.
void XlsxBook::value(int row, int col, const Cell &v, const CellFormat &f)
{
    // numbers and dates where they lie; any other value as a QVariant shows it
    switch (v.kind) {
    case Cell::Null: return;
    case Cell::Number:
    case Cell::Integer:
        if (f.kind == PatternKind::Number) {
            number(row, col, v.kind == Cell::Number ? v.number : Decimal(v.integer), f);
            return;
        }
        break;
    case Cell::Date:
        if (f.kind == PatternKind::Date) {
            const QDate d = v.date();
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
            check(writer().worksheet_write_datetime(m_sheet, row, lxw_col_t(col), &dt, f.format), "Cannot write a cell");
            return;
        }
        break;
    case Cell::Text:
        if (f.kind == PatternKind::None) {
            if (v.text.isEmpty() && !f.bold)
                return;
            check(writer().worksheet_write_string(m_sheet, row, lxw_col_t(col), v.text.toUtf8().constData(), f.plain),
                  "Cannot write a cell");
            return;
        }
        break;
    default: break;
    }
    value(row, col, v.toVariant(), f);
}

lxw_format *XlsxBook::format(const CellStyle &style)
{
    // A colour below zero means none; 0 is black and counts as a colour.
    if (style.bold == false && style.colour < 0 && !style.align)
        return format(style.pattern, false);
    // Pattern "0.00", bold, colour 255 and no alignment give the key "0.00|1|255|-1".
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(style.pattern)
                            .arg(style.bold ? 1 : 0)
                            .arg(style.colour)
                            .arg(style.align ? int(*style.align) : -1);
    auto it = m_styles.constFind(key);
    if (it != m_styles.constEnd())
        return *it;
    lxw_format *f = writer().workbook_add_format(m_book);
    if (style.bold)
        writer().format_set_bold(f);
    if (!style.pattern.isEmpty())
        writer().format_set_num_format(f, sheetFormat(style.pattern).toUtf8().constData());
    if (style.colour >= 0)
        writer().format_set_font_color(f, lxw_color_t(style.colour));
    if (style.align) {
        switch (*style.align) {
        case Align::Left: writer().format_set_align(f, LXW_ALIGN_LEFT); break;
        case Align::Right: writer().format_set_align(f, LXW_ALIGN_RIGHT); break;
        case Align::Center:
            writer().format_set_align(f, LXW_ALIGN_CENTER);
            // Horizontal and vertical alignment are separate properties, so the second call adds
            // to the first.
            writer().format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            break;
        }
    }
    m_styles.insert(key, f);
    return f;
}

// Only a Decimal is stored as a number; any other type, an int or a date included, is written as
// its text. An empty text is written only when the style has a format to show.
void XlsxBook::cell(int row, int col, const QVariant &value, const CellStyle &style)
{
    lxw_format *f = format(style);
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        check(writer().worksheet_write_number(m_sheet, row, lxw_col_t(col), cellNumber(value.value<Decimal>()), f),
              "Cannot write a cell");
        return;
    }
    const QString text = value.toString();
    if (text.isEmpty() && !f)
        return;
    check(writer().worksheet_write_string(m_sheet, row, lxw_col_t(col), text.toUtf8().constData(), f), "Cannot write a cell");
}

// Merges within one row. The library refuses a range of a single cell, so lastCol must lie beyond
// firstCol or check() throws.
void XlsxBook::merge(int row, int firstCol, int lastCol, const QString &text, const CellStyle &style)
{
    check(writer().worksheet_merge_range(m_sheet, lxw_row_t(row), lxw_col_t(firstCol), lxw_row_t(row), lxw_col_t(lastCol),
                                         text.toUtf8().constData(), format(style)),
          "Cannot merge cells");
}

// The width is counted in characters of the default font.
void XlsxBook::columnWidth(int col, double chars)
{
    check(writer().worksheet_set_column(m_sheet, lxw_col_t(col), lxw_col_t(col), chars, nullptr), "Cannot size a column");
}

void XlsxBook::freezeRows(int rows)
{
    // Freezes the top `rows` rows and no column; the library's function returns no error to check.
    writer().worksheet_freeze_panes(m_sheet, lxw_row_t(rows), 0);
}

void XlsxBook::close()
{
    // workbook_close frees the workbook even when it fails, so the pointer is cleared first: the
    // destructor then cannot close it again, and a second close() does nothing.
    lxw_workbook *book = m_book;
    m_book = nullptr;
    if (!book)
        return;
    // The library assembles the .xlsx file in this call, so a full disk may first show here; the
    // throw then skips the commit.
    check(writer().workbook_close(book), "Cannot write the spreadsheet");
    m_file->commit();
}

} // namespace kovra::report
