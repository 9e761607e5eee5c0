#include "report/ReportBands.h"

#include "core/Decimal.h"

namespace kovra::report {

namespace {

int requireField(const ReportTable &table, const QString &field, const QString &layout)
{
    const int i = table.indexOf(field);
    if (i < 0)
        throw std::invalid_argument(QStringLiteral("The report %1 shows the field %2, which its data lacks.")
                                        .arg(layout, field)
                                        .toStdString());
    return i;
}

QString fill(QString text, const QString &value)
{
    return text.replace(QLatin1String("{value}"), value);
}

} // namespace

std::vector<Band> buildBands(const ReportLayout &layout, const ReportTable &table, const Progress &progress)
{
    const int ncols = layout.columns.size();
    QList<int> colIndex;
    for (const auto &c : layout.columns)
        colIndex << requireField(table, c.field, layout.name);
    QList<int> groupIndex;
    for (const auto &g : layout.groups)
        groupIndex << requireField(table, g.field, layout.name);

    const int ngroups = layout.groups.size();
    // sums[level][column]; level ngroups is the grand total.
    std::vector<std::vector<Decimal>> sums(ngroups + 1, std::vector<Decimal>(ncols));
    QStringList current(ngroups); // formatted group values in force
    bool started = false;

    std::vector<Band> bands;
    bands.reserve(table.rows.size() + table.rows.size() / 4 + 4);

    auto footer = [&](int level, Band::Kind kind, const QString &label) {
        Band b;
        b.kind = kind;
        b.level = kind == Band::GrandTotal ? 0 : level;
        b.label = label;
        for (int c = 0; c < ncols; ++c) {
            if (layout.columns[c].total) {
                b.cells << sums[level][c].format(layout.columns[c].pattern.isEmpty() ? QStringLiteral("0.00")
                                                                                       : layout.columns[c].pattern);
                b.values << QVariant::fromValue(sums[level][c]);
            } else {
                b.cells << QString();
                b.values << QVariant();
            }
            sums[level][c] = Decimal();
        }
        bands.push_back(std::move(b));
    };
    const bool totals = layout.hasTotals();
    auto closeGroups = [&](int from) {
        if (!totals)
            return;
        for (int level = ngroups - 1; level >= from; --level)
            footer(level, Band::GroupFooter, fill(layout.groups[level].footer, current[level]));
    };

    const qint64 total = table.rows.size();
    qint64 done = 0;
    for (const QVariantList &row : table.rows) {
        QStringList values(ngroups);
        for (int g = 0; g < ngroups; ++g)
            values[g] = formatValue(row.value(groupIndex[g]), layout.groups[g].pattern);
        int changed = ngroups;
        if (!started) {
            changed = 0;
        } else {
            for (int g = 0; g < ngroups; ++g) {
                if (values[g] != current[g]) {
                    changed = g;
                    break;
                }
            }
        }
        if (started)
            closeGroups(changed);
        for (int g = changed; g < ngroups; ++g) {
            current[g] = values[g];
            Band h;
            h.kind = Band::GroupHeader;
            h.level = g;
            h.label = fill(layout.groups[g].header, values[g]);
            bands.push_back(std::move(h));
        }
        started = true;

        Band d;
        d.kind = Band::Detail;
        d.cells.reserve(ncols);
        d.values.reserve(ncols);
        for (int c = 0; c < ncols; ++c) {
            const QVariant &v = row.at(colIndex[c]);
            d.cells << formatValue(v, layout.columns[c].pattern);
            d.values << v;
            if (layout.columns[c].total && !v.isNull()) {
                Decimal amount;
                try {
                    amount = Decimal::fromVariant(v);
                } catch (const std::exception &) {
                    throw std::invalid_argument(QStringLiteral("The report %1 totals the field %2, whose value "
                                                               "\"%3\" is not a number.")
                                                    .arg(layout.name, layout.columns[c].field, v.toString())
                                                    .toStdString());
                }
                for (int level = 0; level <= ngroups; ++level)
                    sums[level][c] += amount;
            }
        }
        bands.push_back(std::move(d));
        ++done;
        if (progress && done % 2000 == 0 && !progress(done, total))
            throw Cancelled();
    }
    if (started && totals) {
        closeGroups(0);
        if (layout.grandTotal)
            footer(ngroups, Band::GrandTotal, layout.grandTotalCaption);
    }
    return bands;
}

} // namespace kovra::report
