/*
 * Draws a report's lines page by page on a paged device, and writes PDF files by the same route.
 * Painter measures fonts, column places and the body lines of a page once, then takes bands one by
 * one from a BandSource and starts a page when the body is full or a group asks for it. The total
 * in "Page n of m" is needed while the first page is drawn, so it comes from a LineCount made
 * beforehand, which must describe the same lines as the bands. exportPdf commits its file only
 * after the painting has succeeded.
 */
#include "report/PagedRenderer.h"

#include "core/DocumentFile.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <array>
#include <cmath>

namespace kovra::report {

namespace {

// Holds references to the device and the layout, so both must outlive it and stay unchanged: the
// measures taken in the constructor are not renewed.
class Painter {
public:
    Painter(QPagedPaintDevice &device, const ReportLayout &layout) : m_device(device), m_layout(layout)
    {
        m_width = device.width();
        m_height = device.height();
        int chars = 0;
        // Each column takes its width plus one character of gap, and a width below 1 counts as 1:
        // widths 12 and 8 give 13 + 9 = 22.
        for (const auto &c : layout.columns)
            chars += std::max(1, c.width) + 1;
        // Keeps the divisions by chars valid for a layout without columns.
        chars = std::max(chars, 1);

        m_body = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        m_body.setPointSizeF(8);
        // Smaller type when the columns would not fit the page width.
        const qreal digit = QFontMetricsF(m_body, &device).horizontalAdvance(QLatin1Char('0'));
        // Columns that need 1.25 times the page width at 8 points get 6.4 points. Type never goes
        // below 4 points; what still does not fit is dealt with in cell.
        if (digit * chars > m_width)
            m_body.setPointSizeF(std::max(4.0, 8.0 * m_width / (digit * chars)));
        m_bold = m_body;
        m_bold.setBold(true);
        m_title = m_bold;
        m_title.setPointSizeF(m_body.pointSizeF() + 4);
        // Built only now that the font sizes are settled, and with the device, so that widths come
        // out in its units.
        m_bodyMetrics.emplace(m_body, &device);
        m_boldMetrics.emplace(m_bold, &device);
        // -1 marks a character not measured yet, since 0 can be a real advance.
        m_bodyAdvance.fill(-1);
        m_boldAdvance.fill(-1);
        m_line = m_bodyMetrics->height() * 1.2;
        m_titleLine = QFontMetricsF(m_title, &device).height() * 1.3;

        qreal x = 0;
        // Taken from the page width and not from the font, so the columns spread over the whole
        // page. Half a unit at the right of each stays free: with a unit of 10, a column of width
        // 9 takes 100 and its text gets 95.
        const qreal unit = m_width / chars;
        for (const auto &c : layout.columns) {
            const qreal w = (std::max(1, c.width) + 1) * unit;
            m_x << x;
            m_w << w - unit * 0.5;
            x += w;
        }
        // Without a total column this stays at the column count, which paintBand reads as "the
        // label may use the whole width".
        m_firstTotal = layout.columns.size();
        for (int c = 0; c < layout.columns.size(); ++c) {
            if (layout.columns[c].total) {
                m_firstTotal = c;
                break;
            }
        }
        // A heading text longer than the page width (a letter's sentence) wraps onto lines of its own.
        int textLines = 0;
        for (const auto &t : layout.texts)
            textLines += textLinesOf(t.second);
        // Must add up to exactly what head uses: the title, the wrapped texts and 1.5 lines for
        // the captions with the space around them. Change both together, or the body runs into the
        // foot.
        m_headHeight = (layout.title.isEmpty() ? 0 : m_titleLine) + m_line * textLines + m_line * 1.5;
        // Two lines are held back at the bottom, the last of them for the page number. With a
        // height of 3000, a head of 500 and a line of 50, (3000 - 500 - 100) / 50 = 48 lines fit.
        m_bodyLines = int((m_height - m_headHeight - m_line * 2) / m_line);
        if (m_bodyLines < 1)
            throw std::invalid_argument("The report's page is too small for its headings.");
    }

    int pagesFor(const LineCount &lines) const { return int(lines.pages(m_bodyLines)); }

    void paint(BandSource &bands, const LineCount &lineCount, const Progress &progress)
    {
        QPainter p;
        if (!p.begin(&m_device))
            throw std::runtime_error("The report could not be opened for painting.");
        const int pages = pagesFor(lineCount);
        int page = 1, line = 0;
        // Reports a page once it is fully drawn. On a refusal the painter is ended before the
        // exception leaves.
        auto pageDone = [&] {
            if (progress && !progress(page, pages)) {
                p.end();
                throw Cancelled();
            }
        };
        // Drawn before any band is read, so a report without lines still gets a page with its
        // headings.
        qreal y = head(p, page, pages);
        Band band;
        while (bands.next(band)) {
            // Tested before a band is drawn, not after, so a last page that is exactly full is not
            // followed by an empty one. The line > 0 test keeps a page-breaking group already at
            // the top from leaving a page of headings only.
            if (line == m_bodyLines || (band.newPage && line > 0)) {
                pageDone();
                if (!m_device.newPage())
                    throw std::runtime_error("The report could not start a new page.");
                y = head(p, ++page, pages);
                line = 0;
            }
            paintBand(p, band, y);
            y += m_line;
            ++line;
        }
        // The last page has no break after it, so it is reported here.
        pageDone();
        p.end();
    }

private:
    // The lines a heading text takes in the page width, wrapped at its words.
    int textLinesOf(const QString &text) const
    {
        const QRectF r = m_bodyMetrics->boundingRect(QRectF(0, 0, m_width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, text);
        // The 0.01 absorbs rounding: a height of 2.004 lines counts as 2, not 3. An empty text
        // still takes one line.
        return std::max(1, int(std::ceil(r.height() / m_bodyMetrics->height() - 0.01)));
    }

    qreal head(QPainter &p, int page, int pages)
    {
        qreal y = 0;
        if (!m_layout.title.isEmpty()) {
            p.setFont(m_title);
            p.drawText(QRectF(0, y, m_width, m_titleLine), Qt::AlignHCenter | Qt::AlignVCenter, m_layout.title);
            y += m_titleLine;
        }
        p.setFont(m_body);
        for (const auto &t : m_layout.texts) {
            const int lines = textLinesOf(t.second);
            // Wraps with the width and flags that textLinesOf measured with, so the text fills the
            // lines reserved for it.
            p.drawText(QRectF(0, y, m_width, m_line * lines), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, t.second);
            y += m_line * lines;
        }
        y += m_line * 0.25;
        p.setFont(m_bold);
        for (int c = 0; c < m_layout.columns.size(); ++c)
            cell(p, c, y, m_layout.columns[c].caption, m_layout.columns[c].align);
        y += m_line;
        p.drawLine(QPointF(0, y), QPointF(m_width, y));
        y += m_line * 0.25;
        p.setFont(m_body);
        // Placed from the page's bottom edge, so it does not move with the length of the head.
        p.drawText(QRectF(0, m_height - m_line, m_width, m_line), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("Page %1 of %2").arg(page).arg(pages));
        return y;
    }

    // The width of a text in a font, from the advances of its characters
    // (kept per font for Latin-1), without shaping it.
    qreal widthOf(const QString &text, bool bold)
    {
        const QFontMetricsF &fm = bold ? *m_boldMetrics : *m_bodyMetrics;
        std::array<qreal, 256> &adv = bold ? m_boldAdvance : m_bodyAdvance;
        qreal w = 0;
        for (QChar ch : text) {
            const ushort u = ch.unicode();
            // One character outside the table is enough to have the whole text measured by the
            // font metrics; the sum so far is dropped.
            if (u >= 256)
                return fm.horizontalAdvance(text);
            if (adv[u] < 0)
                adv[u] = fm.horizontalAdvance(ch);
            w += adv[u];
        }
        return w;
    }

    void cell(QPainter &p, int c, qreal y, const QString &text, Align align)
    {
        if (text.isEmpty())
            return;
        // Measured on the device itself: screen metrics would misjudge the fit.
        const bool bold = p.font().bold();
        const QFontMetricsF &fm = bold ? *m_boldMetrics : *m_bodyMetrics;
        QString shown = text;
        qreal w = widthOf(text, bold);
        if (w > m_w[c]) {
            // A number cut short would read as another number, so right-aligned text that is too
            // wide turns into asterisks, while other text is cut with an ellipsis.
            shown = align == Align::Right ? QString(text.size(), QLatin1Char('*')) : fm.elidedText(text, Qt::ElideRight, m_w[c]);
            w = fm.horizontalAdvance(shown);
        }
        qreal x = m_x[c];
        // With a column at 100, 95 wide, a text of 60 starts at 135 when right-aligned and at
        // 117.5 when centred.
        if (align == Align::Right)
            x += m_w[c] - w;
        else if (align == Align::Center)
            x += (m_w[c] - w) / 2;
        // drawText at a point expects the baseline, hence the ascent added to the centred top of
        // the text.
        p.drawText(QPointF(x, y + (m_line - fm.height()) / 2 + fm.ascent()), shown);
    }

    void paintBand(QPainter &p, const Band &band, qreal y)
    {
        switch (band.kind) {
        case Band::GroupHeader:
            p.setFont(m_bold);
            p.drawText(QRectF(band.level * m_line, y, m_width, m_line), Qt::AlignLeft | Qt::AlignVCenter, band.label);
            break;
        case Band::Detail:
            p.setFont(m_body);
            // value(c) gives an empty text past the end of the list, so a short row leaves its
            // last cells blank.
            for (int c = 0; c < m_layout.columns.size(); ++c)
                cell(p, c, y, band.cells.value(c), m_layout.columns[c].align);
            break;
        case Band::GroupFooter:
        case Band::GrandTotal: {
            p.setFont(m_bold);
            const qreal indent = band.kind == Band::GroupFooter ? band.level * m_line : 0;
            // The label gets the room before the first total column. If that is the first column,
            // no room is left, and the max below keeps the width from going negative.
            const qreal labelEnd = m_firstTotal < m_x.size() ? m_x[m_firstTotal] : m_width;
            p.drawText(QRectF(indent, y, std::max<qreal>(0, labelEnd - indent), m_line), Qt::AlignLeft | Qt::AlignVCenter,
                       band.label);
            for (int c = m_firstTotal; c < m_layout.columns.size(); ++c)
                cell(p, c, y, band.cells.value(c), m_layout.columns[c].align);
            if (band.kind == Band::GrandTotal)
                p.drawLine(QPointF(labelEnd, y), QPointF(m_width, y));
            break;
        }
        }
    }

    QPagedPaintDevice &m_device;
    const ReportLayout &m_layout;
    qreal m_width = 0, m_height = 0, m_line = 0, m_titleLine = 0, m_headHeight = 0;
    // At least 1 once the constructor has returned.
    int m_bodyLines = 0;
    int m_firstTotal = 0;
    QFont m_body, m_bold, m_title;
    std::optional<QFontMetricsF> m_bodyMetrics, m_boldMetrics;
    std::array<qreal, 256> m_bodyAdvance, m_boldAdvance;
    // Left edge and usable text width of each column in device units, in the order of
    // layout.columns.
    QList<qreal> m_x, m_w;
};

} // namespace

int paintReport(QPagedPaintDevice &device, const ReportLayout &layout, BandSource &bands, const LineCount &lineCount,
                const Progress &progress)
{
    Painter painter(device, layout);
    painter.paint(bands, lineCount, progress);
    return painter.pagesFor(lineCount);
}

int paintReport(QPagedPaintDevice &device, const ReportLayout &layout, const std::vector<Band> &bands,
                const Progress &progress)
{
    BandList list(bands);
    return paintReport(device, layout, list, LineCount::of(bands), progress);
}

void exportPdf(const QString &path, const ReportLayout &layout, BandSource &bands, const LineCount &lineCount,
               const Progress &progress)
{
    DocumentFile file(path);
    {
        QPdfWriter writer(file.temporaryPath());
        // Resolution and page layout must be set before paintReport, because Painter reads the
        // device's size when it is made.
        writer.setResolution(300);
        writer.setTitle(layout.title);
        writer.setCreator(QStringLiteral("Kovra"));
        writer.setPageLayout(layout.pageLayout());
        paintReport(writer, layout, bands, lineCount, progress);
    } // the writer finishes the file as it goes
    // Checked after the inner scope has destroyed the writer, when nothing more can be added to
    // the file. An exception from the painting skips commit.
    if (QFileInfo(file.temporaryPath()).size() == 0)
        throw DocumentError(QStringLiteral("The PDF %1 cannot be written").arg(path));
    file.commit();
}

void exportPdf(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
               const Progress &progress)
{
    BandList list(bands);
    exportPdf(path, layout, list, LineCount::of(bands), progress);
}

} // namespace kovra::report
