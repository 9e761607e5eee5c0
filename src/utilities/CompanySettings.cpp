/*
 * Reads and writes two company-wide settings: the KYC agency codes in KRA_PARA and the logo
 * picture in LOGO. Both writers check their input first and refuse with a message, usually naming
 * the box at fault, before they change a row. The codes are updated in place, whereas the logo is
 * deleted and inserted again within one transaction. The KRA_PARA table may be absent, which
 * reading takes as empty codes and saving refuses.
 */
#include "utilities/CompanySettings.h"

#include "common/MasterHold.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QFile>

namespace kovra::utilities {

namespace companysettings_detail {

bool hasTable(db::Database &db, const QString &table)
{
    const auto l = db.dialect().tableExists(db.schemaOf(db.owner()), table);
    return db.exists(l.sql, l.binds);
}

// The limit comes from the declared schema, so it follows the column when its declaration changes.
// A value of exactly that length passes.
void refuseLonger(const QString &value, const char *column, const char *box, const char *caption)
{
    const int length = schema::column(QStringLiteral("KRA_PARA"), QString::fromLatin1(column)).length;
    if (value.size() > length)
        throw Refusal(QStringLiteral("%1 can hold at most %2 characters").arg(QString::fromLatin1(caption)).arg(length),
                      QString::fromLatin1(box));
}

} // namespace companysettings_detail
using namespace companysettings_detail;

KraCodes readKraCodes(db::Database &db)
{
    KraCodes codes;
    if (!hasTable(db, QStringLiteral("KRA_PARA")))
        return codes;
    auto q = db.query(QStringLiteral("SELECT INTERMEDIARY_ID, POSCODE, APP_NO FROM {KRA_PARA}"));
    if (q.next()) {
        codes.intermediaryId = q.text(0);
        codes.posCode = q.text(1);
        codes.appNo = q.text(2);
    }
    return codes;
}

void saveKraCodes(db::Database &db, const KraCodes &codes)
{
    // The lengths are checked in this order and the first code too long ends the save, so one
    // refusal names one box.
    refuseLonger(codes.intermediaryId, "INTERMEDIARY_ID", "txtintermedite", "Intermediary ID");
    refuseLonger(codes.posCode, "POSCODE", "txtposcode", "POS CODE");
    refuseLonger(codes.appNo, "APP_NO", "txtpappno", "Application No");
    if (!hasTable(db, QStringLiteral("KRA_PARA")))
        throw Refusal(QStringLiteral("The KYC agency codes are not set up in this company: run Start Updation first"));
    db.exec(QStringLiteral("UPDATE {KRA_PARA} SET INTERMEDIARY_ID = ?, POSCODE = ?, APP_NO = ?"),
            {codes.intermediaryId, codes.posCode, codes.appNo});
}

bool isPictureFile(const QByteArray &bytes)
{
    // Only the opening bytes are compared; the picture is not decoded. The literals are taken up
    // to their first zero byte, so a signature that contains one could not be added in this form.
    return bytes.startsWith("BM") || bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n")
        || bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
}

void importLogo(db::Database &db, const QString &path)
{
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Choose the picture file of the logo"), QStringLiteral("Text1"));
    PlainFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Refusal(notOpenedText(f.refusal(), QStringLiteral("the logo was not changed"),
                                    QStringLiteral("The file %1 cannot be read: %2").arg(path, f.errorString())),
                      QStringLiteral("Text1"));
    // The size is tested before readAll() so that a huge file is not loaded into memory. A file of
    // exactly the limit passes, and the message gives the limit as 2048 KB.
    if (f.size() > kLogoMaxBytes)
        throw Refusal(QStringLiteral("The file %1 is larger than %2 KB: choose a smaller picture").arg(path).arg(kLogoMaxBytes / 1024),
                      QStringLiteral("Text1"));
    const QByteArray bytes = f.readAll();
    // An empty file is refused here too, as it begins with none of the signatures.
    if (!isPictureFile(bytes))
        throw Refusal(QStringLiteral("The file %1 is not a picture (BMP, JPEG, PNG or GIF)").arg(path), QStringLiteral("Text1"));
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("LOGO"), {});
    // Clearing the table first leaves the new picture as its one row, which storedLogo() counts
    // on: it selects without a condition.
    db.exec(QStringLiteral("DELETE FROM {LOGO}"));
    db.exec(QStringLiteral("INSERT INTO {LOGO} (LOGO) VALUES (?)"), {bytes});
    tx.commit();
}

QByteArray storedLogo(db::Database &db) { return db.scalar(QStringLiteral("SELECT LOGO FROM {LOGO}")).toByteArray(); }

} // namespace kovra::utilities
