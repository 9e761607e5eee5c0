#include "market/Workbook.h"

#include "core/Decimal.h"
#include "core/Refusal.h"

#include <QDate>
#include <QFile>

#include <freexl.h>

namespace kovra::market {

namespace {

struct Handle {
    const void *h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

} // namespace

QList<QVariantList> readFirstSheet(const QString &path, const QString &fileBox)
{
    const auto refuse = [&](const QString &why) {
        return Refusal(QStringLiteral("The file %1 is not an Excel workbook that can be read (%2).\nNothing was imported.")
                           .arg(path, why),
                       fileBox);
    };
    Handle x;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &x.h);
    if (rc != FREEXL_OK)
        throw refuse(QStringLiteral("error %1 on opening").arg(rc));
    unsigned int sheets = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw refuse(QStringLiteral("it holds no sheet"));
    if (freexl_select_active_worksheet(x.h, 0) != FREEXL_OK)
        throw refuse(QStringLiteral("its first sheet cannot be read"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
        throw refuse(QStringLiteral("its first sheet cannot be read"));
    QList<QVariantList> out;
    out.reserve(int(rows));
    for (unsigned int r = 0; r < rows; ++r) {
        QVariantList row;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK) {
                row << QVariant();
                continue;
            }
            switch (v.type) {
            case FREEXL_CELL_INT:
                row << QVariant::fromValue(Decimal(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                row << QVariant::fromValue(Decimal::fromDouble(v.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: {
                const QString t = QString::fromUtf8(v.value.text_value);
                row << (t.isEmpty() ? QVariant() : QVariant(t));
                break;
            }
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                row << QVariant(QDate::fromString(QString::fromLatin1(v.value.text_value).left(10), QStringLiteral("yyyy-MM-dd")));
                break;
            default:
                row << QVariant();
                break;
            }
        }
        out << row;
    }
    return out;
}

} // namespace kovra::market
