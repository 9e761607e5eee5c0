/*
 * Tests the company-settings windows and the functions under them against a company database that
 * each test makes anew. Settings are changed through a window's controls or by calling
 * saveKraCodes and importLogo directly, then read back with SQL or storedLogo, so a success
 * message alone proves nothing. Refusals thrown by direct calls become "field:text" strings
 * through refusalOf, while a window's messages are collected by a ScopedRecorder, which has to
 * exist before the window acts. Picture files are made in memory and written to a temporary
 * folder.
 */
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/DbError.h"
#include "utilities/CompanySettings.h"
#include "utilities/forms/CompanySettingsForms.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::utilities;

namespace companysettingstest {

// Runs f and gives its refusal as "field:text", so one comparison checks both the box blamed and
// the wording. An empty result means f returned normally; an exception of another type passes
// through and fails the test.
QString refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Refusal &r) {
        return r.field() + QLatin1Char(':') + r.text();
    }
    return QString();
}

// A small picture file in `format` ("PNG", "BMP", "JPG").
QByteArray picture(const char *format, QColor colour)
{
    // The image is one flat colour of fixed size, so two calls with the same arguments are
    // expected to encode to the same bytes. The logo tests rely on this when they call picture()
    // again for the expected value.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    // The file object is local, so its destructor flushes and closes the file before the caller
    // gets to use the path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace companysettingstest
using namespace companysettingstest;

class CompanySettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The codes window shows the first row and Save writes every row, as
    // typed; a code longer than its column is refused naming its box and
    // changes nothing; without the table the window opens empty and Save is
    // refused.
    void kycCodesAreShownAndSavedIntoEveryRow()
    {
        test::UtilityCompany c;
        // Two rows with different codes let the test tell a save into every row from a save into
        // the first. The NULL application number has to show as an empty box.
        c.db().exec(QStringLiteral("INSERT INTO {KRA_PARA} (INTERMEDIARY_ID, POSCODE, APP_NO) VALUES ('1', '2', NULL), ('7', '8', '9')"));
        ScopedRecorder rec;
        {
            FRMCODE w(c.session);
            auto &k = w.kit();
            QCOMPARE(k.text(QStringLiteral("txtintermedite")), QStringLiteral("1"));
            QCOMPARE(k.text(QStringLiteral("txtposcode")), QStringLiteral("2"));
            QCOMPARE(k.text(QStringLiteral("txtpappno")), QString());
            k.setText(QStringLiteral("txtintermedite"), QStringLiteral("IN0042"));
            k.setText(QStringLiteral("txtposcode"), QString());
            k.setText(QStringLiteral("txtpappno"), QStringLiteral("A17"));
            k.as<QPushButton>(QStringLiteral("cmdsave"))->click();
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Secuss Fully Update..")});
        }
        // COALESCE makes an emptied code read the same whether it was stored as NULL or as an
        // empty string, hence the gap in "IN0042||A17".
        const QStringList saved = test::rowsOf(c.db(), QStringLiteral("SELECT INTERMEDIARY_ID, COALESCE(POSCODE, ''), APP_NO FROM {KRA_PARA}"));
        QCOMPARE(saved, (QStringList{QStringLiteral("IN0042||A17"), QStringLiteral("IN0042||A17")}));

        // Each text is one character over its limit: 38 for a column of 37 here, 11 for a column
        // of 10 below.
        QCOMPARE(refusalOf([&] { saveKraCodes(c.db(), {QStringLiteral("X"), QString(38, QLatin1Char('P')), QString()}); }),
                 QStringLiteral("txtposcode:POS CODE can hold at most 37 characters"));
        QCOMPARE(refusalOf([&] { saveKraCodes(c.db(), {QStringLiteral("X"), QString(), QString(11, QLatin1Char('9'))}); }),
                 QStringLiteral("txtpappno:Application No can hold at most 10 characters"));
        QCOMPARE(test::rowsOf(c.db(), QStringLiteral("SELECT INTERMEDIARY_ID, COALESCE(POSCODE, ''), APP_NO FROM {KRA_PARA}")), saved);

        c.db().exec(QStringLiteral("DROP TABLE {KRA_PARA}"));
        // The message of the earlier save is still recorded and would make the isEmpty check below
        // fail.
        rec.shown.clear();
        FRMCODE empty(c.session);
        QCOMPARE(empty.kit().text(QStringLiteral("txtintermedite")), QString());
        QVERIFY(rec.shown.isEmpty());
        QVERIFY(!refusalOf([&] { saveKraCodes(c.db(), {}); }).isEmpty());
    }

    // The logo is the picture file's bytes exactly, one row however often it
    // is imported; a file that cannot be read, is no picture or is too large
    // is refused and the stored logo stays; a failure at any statement of the
    // replacement keeps the earlier logo.
    void aLogoReplacesTheEarlierOneWhole()
    {
        test::UtilityCompany c;
        QTemporaryDir dir;
        const QByteArray red = picture("PNG", Qt::red), blue = picture("BMP", Qt::blue);
        importLogo(c.db(), writeFile(dir, QStringLiteral("red.png"), red));
        QCOMPARE(storedLogo(c.db()), red);
        importLogo(c.db(), writeFile(dir, QStringLiteral("blue.bmp"), blue));
        QCOMPARE(storedLogo(c.db()), blue);
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {LOGO}")).toInt(), 1);

        // Each entry holds a path and the start of the refusal it must give, with %1 standing for
        // the path. The huge file is kLogoMaxBytes zeros after the two bytes "BM", so it is over
        // the limit by two bytes.
        const struct {
            QString path;
            const char *refused;
        } refusals[] = {
            {QString(), "Text1:Choose the picture file of the logo"},
            {dir.filePath(QStringLiteral("missing.png")), "Text1:%1 does not exist: the logo was not changed"},
            {writeFile(dir, QStringLiteral("notes.png"), "these are not a picture"), "Text1:The file %1 is not a picture"},
            {writeFile(dir, QStringLiteral("huge.bmp"), QByteArray("BM") + QByteArray(kLogoMaxBytes, '\0')), "Text1:The file %1 is larger"},
        };
        for (const auto &r : refusals) {
            QVERIFY2(refusalOf([&] { importLogo(c.db(), r.path); }).startsWith(QString::fromLatin1(r.refused).arg(r.path)),
                     qPrintable(refusalOf([&] { importLogo(c.db(), r.path); })));
            // Checked after each refusal, so a case that damaged the stored logo is caught at that
            // case.
            QCOMPARE(storedLogo(c.db()), blue);
        }

        const QString jpeg = writeFile(dir, QStringLiteral("green.jpg"), picture("JPG", Qt::green));
        // Makes statement 1 of the import fail, then statement 2, and so on until n is past the
        // last one and the import completes. Every failing round must leave the blue logo in
        // place.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                importLogo(c.db(), jpeg);
                // Disarms the injected failure, so that the storedLogo read after the loop cannot
                // be the statement it hits.
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                QCOMPARE(storedLogo(c.db()), blue);
            }
            // Bounds the loop, should the import never get through.
            QVERIFY(n < 20);
        }
        QCOMPARE(storedLogo(c.db()), picture("JPG", Qt::green));
    }

    // The logo window previews the file typed and imports it; the
    // information window shows the session's database, address and folder.
    void theWindowsShowWhatTheyKeep()
    {
        test::UtilityCompany c;
        // The session's values are set before the information window is built, since the test
        // reads its boxes straight after construction.
        c.session.comdb = QStringLiteral("kovra.db");
        c.session.MachineIp = QStringLiteral("10.0.0.5");
        QTemporaryDir dir;
        ScopedRecorder rec;
        FrmLogo logo(c.session);
        logo.kit().setText(QStringLiteral("Text1"), writeFile(dir, QStringLiteral("red.png"), picture("PNG", Qt::red)));
        logo.previewFile();
        QVERIFY(!logo.findChild<QLabel *>(QStringLiteral("Picture1"))->pixmap().isNull());
        logo.kit().as<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Logo is imported successfully.")});
        QCOMPARE(storedLogo(c.db()), picture("PNG", Qt::red));

        Information info(c.session);
        QCOMPARE(info.kit().text(QStringLiteral("Text1")), QStringLiteral("kovra.db"));
        QCOMPARE(info.kit().text(QStringLiteral("Text2")), QStringLiteral("10.0.0.5"));
        // The folder depends on the machine, so it is checked for being filled and not for its
        // text.
        QVERIFY(!info.kit().text(QStringLiteral("Text3")).isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it, as below.
KOVRA_TEST(CompanySettingsTest)
#include "CompanySettingsTest.moc"
