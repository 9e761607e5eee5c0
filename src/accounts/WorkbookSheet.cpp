#include "accounts/WorkbookSheet.h"

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "market/Workbook.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace kovra::accounts {

namespace workbooksheet {

Refusal unreadable(const QString &path, const QString &why, const QString &fileBox)
{
    return Refusal(QStringLiteral("The file %1 is not an Excel workbook that can be read (%2).\nNothing was imported.")
                       .arg(path, why),
                   fileBox);
}

class XlsxPackage {
public:
    XlsxPackage(const QString &path, const QString &fileBox) : m_zip(path), m_path(path), m_box(fileBox)
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            throw unreadable(path, QStringLiteral("it is no zip package"), fileBox);
    }
    bool has(const QString &name) { return m_zip.setCurrentFile(name); }
    QByteArray read(const QString &name)
    {
        if (!m_zip.setCurrentFile(name))
            throw unreadable(m_path, QStringLiteral("%1 is missing").arg(name), m_box);
        QuaZipFile f(&m_zip);
        if (!f.open(QIODevice::ReadOnly))
            throw unreadable(m_path, QStringLiteral("%1 cannot be read").arg(name), m_box);
        return f.readAll();
    }

private:
    QuaZip m_zip;
    QString m_path, m_box;
};

QStringList sharedStrings(XlsxPackage &p)
{
    QStringList out;
    if (!p.has(QStringLiteral("xl/sharedStrings.xml")))
        return out;
    QXmlStreamReader x(p.read(QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inItem = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (x.isStartElement() && x.name() == QLatin1String("t") && inItem) {
            current += x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
            out << current;
            inItem = false;
        }
    }
    return out;
}

// A number format shows a date when it is one of the built-in date formats or
// its own code holds day, month-as-day or year letters outside quotes.
bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    bool quoted = false, bracket = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('['))
            bracket = true;
        else if (c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket && (c.toLower() == QLatin1Char('d') || c.toLower() == QLatin1Char('y')))
            return true;
    }
    return false;
}

// The cell styles (by their index) that show dates.
QSet<int> dateStyles(XlsxPackage &p)
{
    QSet<int> out;
    if (!p.has(QStringLiteral("xl/styles.xml")))
        return out;
    QXmlStreamReader x(p.read(QStringLiteral("xl/styles.xml")));
    QHash<int, QString> codes;
    bool inXfs = false;
    int xf = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("numFmt")) {
            codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                         x.attributes().value(QLatin1String("formatCode")).toString());
        } else if (x.isStartElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = true;
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        } else if (inXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
            const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
            if (isDateFormat(id, codes.value(id)))
                out.insert(xf);
            ++xf;
        }
    }
    return out;
}

// The part holding the workbook's first sheet, by the workbook's order of sheets.
QString firstSheetPart(XlsxPackage &p)
{
    QString rid;
    {
        QXmlStreamReader x(p.read(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd() && rid.isEmpty()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet"))
                for (const auto &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
        }
    }
    if (!rid.isEmpty() && p.has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader x(p.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")
                && x.attributes().value(QLatin1String("Id")) == rid) {
                QString target = x.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    return target.mid(1);
                return QStringLiteral("xl/") + target;
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// "C12" -> column 2 (counted from 0).
int columnOf(QStringView ref)
{
    int col = 0;
    for (const QChar c : ref) {
        if (!c.isLetter())
            break;
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return col - 1;
}

QVariant cellValue(const QString &type, const QString &raw, bool date, const QStringList &shared)
{
    if (type == QLatin1String("s")) {
        const int i = raw.toInt();
        const QString t = i >= 0 && i < shared.size() ? shared[i] : QString();
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    if (type == QLatin1String("inlineStr") || type == QLatin1String("str"))
        return raw.isEmpty() ? QVariant() : QVariant(raw);
    if (type == QLatin1String("b") || type == QLatin1String("e"))
        return raw.isEmpty() ? QVariant() : QVariant(raw);
    if (raw.isEmpty())
        return QVariant();
    const auto n = Decimal::parse(raw);
    if (!n)
        return QVariant(raw);
    if (date) // serial days since 30-12-1899
        return QVariant(QDate(1899, 12, 30).addDays(qint64(raw.toDouble())));
    return QVariant::fromValue(*n);
}

QList<QVariantList> readXlsx(const QString &path, const QString &fileBox)
{
    XlsxPackage p(path, fileBox);
    const QStringList shared = sharedStrings(p);
    const QSet<int> dates = dateStyles(p);
    QXmlStreamReader x(p.read(firstSheetPart(p)));
    QList<QVariantList> out;
    int rowNo = -1, col = -1;
    QString type, raw;
    bool date = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt() - 1;
            rowNo = r >= 0 ? r : rowNo + 1;
            while (out.size() <= rowNo)
                out << QVariantList();
            col = -1;
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            const auto ref = x.attributes().value(QLatin1String("r"));
            col = ref.isEmpty() ? col + 1 : columnOf(ref);
            type = x.attributes().value(QLatin1String("t")).toString();
            date = dates.contains(x.attributes().value(QLatin1String("s")).toInt());
            raw.clear();
        } else if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
            raw += x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("c") && rowNo >= 0 && col >= 0) {
            QVariantList &row = out[rowNo];
            while (row.size() <= col)
                row << QVariant();
            row[col] = cellValue(type, raw, date, shared);
        }
    }
    if (x.hasError())
        throw unreadable(path, x.errorString(), fileBox);
    return out;
}

} // namespace workbooksheet
using namespace workbooksheet;

QList<QVariantList> readWorkbookFirstSheet(const QString &path, const QString &fileBox)
{
    if (!QFileInfo::exists(path))
        throw unreadable(path, QStringLiteral("no such file"), fileBox);
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return readXlsx(path, fileBox);
    return market::readFirstSheet(path, fileBox);
}

} // namespace kovra::accounts
