/*
 * Turns the parts of an .xlsx into plain maps that a test can query by zero-based row and column.
 * readSheet asks the caller's function for the shared strings, the styles and the first sheet in
 * that order, since cells refer back to the shared strings by index. An entry that comes back
 * empty or broken just ends its loop, so the result holds what was read up to then and no error is
 * raised.
 */
#pragma once

// Reads the first worksheet of an .xlsx file back into text cells, for tests.
// The entries of the zip are fetched by the caller's function (QuaZip, unzip).

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QXmlStreamReader>

#include <functional>

namespace kovra::test {

struct Sheet {
    QMap<QPair<int, int>, QString> cells; // (row, column) from 0 -> value text as stored
    QMap<QPair<int, int>, int> styles;    // (row, column) -> style index
    QStringList numberFormats;            // the format codes the book defines
    QString at(int row, int col) const { return cells.value({row, col}); }
};

// Reads the letters as a base-26 number in which A is 1, then shifts both parts to start at 0:
// "AA10" gives column 1 * 26 + 1 - 1 = 26 and row 9.
inline QPair<int, int> cellRef(const QString &ref)
{
    int col = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        col = col * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, col - 1};
}

inline Sheet readSheet(const std::function<QByteArray(const QString &)> &entry)
{
    Sheet sheet;
    QStringList shared;
    {
        QXmlStreamReader x(entry(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                // One string may be split into several formatted runs, so the pieces are joined
                // until the closing si.
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << current;
                inSi = false;
            }
        }
    }
    {
        QXmlStreamReader x(entry(QStringLiteral("xl/styles.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
                sheet.numberFormats << x.attributes().value(QLatin1String("formatCode")).toString();
        }
    }
    QXmlStreamReader x(entry(QStringLiteral("xl/worksheets/sheet1.xml")));
    QPair<int, int> at;
    QString type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("c")) {
            at = cellRef(x.attributes().value(QLatin1String("r")).toString());
            type = x.attributes().value(QLatin1String("t")).toString();
            // Set for a cell without a value too, so styles can hold positions that cells lacks;
            // no s attribute gives style 0.
            sheet.styles[at] = x.attributes().value(QLatin1String("s")).toInt();
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            sheet.cells[at] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        } else if (x.name() == QLatin1String("t")) { // inline string
            sheet.cells[at] += x.readElementText();
        }
    }
    return sheet;
}

} // namespace kovra::test
