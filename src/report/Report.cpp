#include "report/Report.h"

#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "report/PagedRenderer.h"
#include "report/TextReport.h"
#include "report/XlsxBook.h"

#include <QFile>
#include <QFileInfo>

namespace kovra::report {

Report::Report(ReportLayout layout, ReportTable table) : m_layout(std::move(layout)), m_table(std::move(table)) {}

std::shared_ptr<Report> Report::run(db::Database &db, const ReportLayout &layout, const Progress &progress)
{
    return std::make_shared<Report>(layout, fetch(db, layout, progress));
}

const std::vector<Band> &Report::bands(const Progress &progress) const
{
    if (!m_bands)
        m_bands = std::make_unique<std::vector<Band>>(buildBands(m_layout, m_table, progress));
    return *m_bands;
}

void Report::exportTo(const QString &path, const Progress &progress) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        exportPdf(path, progress);
    else if (suffix == QLatin1String("xlsx"))
        exportXlsx(path, progress);
    else if (suffix == QLatin1String("csv"))
        exportCsv(path, progress);
    else if (suffix == QLatin1String("txt"))
        writeText(path, progress);
    else
        throw std::invalid_argument(QStringLiteral("Cannot export a report as %1.").arg(path).toStdString());
}

void Report::exportPdf(const QString &path, const Progress &progress) const
{
    report::exportPdf(path, m_layout, bands(progress), progress);
}

void Report::exportXlsx(const QString &path, const Progress &progress) const
{
    report::exportXlsx(path, m_layout, bands(progress), progress);
}

void Report::exportCsv(const QString &path, const Progress &progress) const
{
    report::exportCsv(path, m_layout, bands(progress), progress);
}

void Report::writeText(const QString &path, const Progress &progress) const
{
    writeTextReport(path, m_layout, bands(progress));
}

bool Report::printText(const QString &batch, const Progress &progress) const
{
    writeText(programFile(QStringLiteral("report.txt")), progress);
    return startPrintBatch(batch);
}

namespace {

int firstTotal(const ReportLayout &layout)
{
    for (int c = 0; c < layout.columns.size(); ++c)
        if (layout.columns[c].total)
            return c;
    return layout.columns.size();
}

} // namespace

void exportXlsx(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
                const Progress &progress)
{
    XlsxBook book(path, layout.title.isEmpty() ? layout.name : layout.title);
    const int ncols = layout.columns.size();
    for (int c = 0; c < ncols; ++c)
        book.columnWidth(c, std::max(layout.columns[c].width, int(layout.columns[c].caption.size())) + 2);
    int row = 0;
    if (!layout.title.isEmpty())
        book.text(row++, 0, layout.title, true);
    for (const auto &t : layout.texts)
        book.text(row++, 0, t.second);
    if (row > 0)
        ++row;
    for (int c = 0; c < ncols; ++c)
        book.text(row, c, layout.columns[c].caption, true);
    book.freezeRows(++row);
    const bool labelFits = firstTotal(layout) > 0;
    qint64 done = 0;
    for (const Band &b : bands) {
        switch (b.kind) {
        case Band::GroupHeader: book.text(row, 0, b.label, true); break;
        case Band::Detail:
            for (int c = 0; c < ncols; ++c)
                book.value(row, c, b.values.value(c), layout.columns[c].pattern);
            break;
        case Band::GroupFooter:
        case Band::GrandTotal:
            if (labelFits)
                book.text(row, 0, b.label, true);
            for (int c = 0; c < ncols; ++c)
                if (layout.columns[c].total)
                    book.number(row, c, b.values.value(c).value<Decimal>(),
                                layout.columns[c].pattern.isEmpty() ? QStringLiteral("0.00") : layout.columns[c].pattern,
                                true);
            break;
        }
        ++row;
        if (progress && ++done % 2000 == 0 && !progress(done, qint64(bands.size())))
            throw Cancelled();
    }
    book.close();
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString q = text;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void exportCsv(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
               const Progress &progress)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()).toStdString());
    const int ncols = layout.columns.size();
    const bool labelFits = firstTotal(layout) > 0;
    auto line = [&](const QStringList &cells) {
        QString s;
        for (int c = 0; c < cells.size(); ++c) {
            if (c)
                s += QLatin1Char(',');
            s += csvField(cells[c]);
        }
        s += QLatin1String("\r\n");
        f.write(s.toUtf8());
    };
    QStringList head;
    for (const auto &c : layout.columns)
        head << c.caption;
    line(head);
    qint64 done = 0;
    for (const Band &b : bands) {
        QStringList cells = b.cells;
        cells.resize(ncols);
        if (b.kind != Band::Detail && labelFits)
            cells[0] = b.label;
        line(cells);
        if (progress && ++done % 2000 == 0 && !progress(done, qint64(bands.size())))
            throw Cancelled();
    }
    if (!f.flush() || f.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

} // namespace kovra::report
