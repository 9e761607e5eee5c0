#include "MailFixture.h"
#include "TestMain.h"

#include "mail/MailSetup.h"
#include "mail/ReportMessages.h"
#include "mail/forms/FrmMailSetting.h"
#include "mail/forms/frmsendmail.h"
#include "mail/forms/ReportMsg.h"

#include "common/Mail.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

#include <cstdio>
#include <unistd.h>

using namespace kovra;
using namespace kovra::mail;
using namespace kovra::test;

namespace settingsformstest {

struct SetupCompany : MailCompany {
    QTemporaryDir home;
    QString settingsFile = QDir(home.path()).filePath(QStringLiteral("kovra.conf"));
    ScopedEnv env{{"KOVRA_HOME", home.path()}, {"KOVRA_SETTINGS", settingsFile}};
    // The upload folder as typed in its box, which takes the 50 characters
    // of its column: named from the working folder, as a private temporary
    // folder's whole path may be longer.
    QString before = QDir::currentPath();
    QString upload = [this] {
        QDir(home.path()).mkdir(QStringLiteral("upload"));
        QDir::setCurrent(home.path());
        return QStringLiteral("upload");
    }();
    ~SetupCompany() { QDir::setCurrent(before); }
};

template <class W = QWidget>
W *box(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void fill(QWidget &form, const QString &uploadPath)
{
    const QList<QPair<const char *, QString>> texts = {
        {"Text1", "smtp.broker.test"}, {"Text2", "backoffice@broker.test"}, {"Text3", "smtp-secret"}, {"Text4", "587"},
        {"Text5", "pop.broker.test"},  {"Text6", "bounces@broker.test"},    {"Text7", "pop-secret"},  {"Text8", "995"},
        {"Text9", "30"},               {"TXTUPLOADPATH", uploadPath},       {"TXTMAILSUB", "Client's statement"}};
    for (const auto &[name, value] : texts)
        box<QLineEdit>(form, name)->setText(value);
    box<QPlainTextEdit>(form, "TXTMAILTEXT")->setPlainText(QStringLiteral("Dear client,\nit's attached."));
    box<QCheckBox>(form, "Check2")->setChecked(true);
    box<QComboBox>(form, "Combo5")->setCurrentIndex(1);
}

// A child that keeps a mail password as the mail settings' save does, in
// the settings file of the program folder of KOVRA_HOME; what it was told
// it tells the test.
int keepAMailPassword(const QStringList &)
{
    try {
        storeMailPassword(QStringLiteral("SMTPPASSWORD"), QStringLiteral("smtp-secret"), QString());
        return 0;
    } catch (const std::exception &e) {
        test::tell(QString::fromUtf8(e.what()));
        return 1;
    }
}

} // namespace settingsformstest

using namespace settingsformstest;

KOVRA_CHILD(keepAMailPassword, keepAMailPassword)

class SettingsFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The settings row is replaced on each save; the passwords go to the
    // protected settings file (readable by its owner only), never into the
    // table or back into a box.
    void mailSettingsKeepPasswordsOutOfTheTable()
    {
        SetupCompany c;
        ScopedRecorder rec;
        {
            FrmMailSetting form(c.session);
            QCOMPARE(box<QComboBox>(form, "Combo1")->currentIndex(), -1); // no row: cleared as by "Refresh"
            QVERIFY(!box<QLineEdit>(form, "Text10")->isEnabled());
            box<QCheckBox>(form, "Check3")->setChecked(true);
            QVERIFY(box<QLineEdit>(form, "Text10")->isEnabled());
            fill(form, c.upload);
            box<QLineEdit>(form, "Text10")->setText(QStringLiteral("0"));
            box<QLineEdit>(form, "Text11")->setText(QStringLiteral("5"));
            box<QPushButton>(form, "Command1")->click();
            QCOMPARE(rec.last(), QStringLiteral("Mail Server Setting Successfully Saved"));
            box<QLineEdit>(form, "Text1")->setText(QStringLiteral("smtp2.broker.test"));
            box<QPushButton>(form, "Command1")->click(); // a second save, passwords not typed again
        }
        QCOMPARE(c.count(QStringLiteral("{MSGSETUP}")), qint64(1));
        auto q = c.t->query(QStringLiteral("SELECT * FROM {MSGSETUP}"));
        QVERIFY(q.next());
        for (int i = 0; i < q.columnCount(); ++i)
            QVERIFY2(!q.text(i).contains(QStringLiteral("secret")), qPrintable(q.record().fieldName(i)));
        const auto s = readMailSetup(c.t.db());
        QVERIFY(s);
        QCOMPARE(s->smtpHost, QStringLiteral("smtp2.broker.test"));
        QCOMPARE(s->smtpPort, QStringLiteral("587"));
        QCOMPARE(s->subject, QStringLiteral("Clients statement"));
        QCOMPARE(s->body, QStringLiteral("Dear client,\nits attached."));
        QCOMPARE(s->mailInQueue, QString()); // zero is "not set"
        QCOMPARE(s->nextQueueDelay, QStringLiteral("5"));
        QCOMPARE(s->mailOption, QStringLiteral("SMTP"));
        QCOMPARE(s->fileMethod, QString());
        QVERIFY(s->smtpSsl);
        QVERIFY(!s->pop3Ssl);
        QCOMPARE(s->contractFolder, QStringLiteral("DATE_FOLDER/FILE"));

        QVERIFY(Settings::fileIsOwnerOnly());
        QCOMPARE(Settings::secret(SmtpPasswordSetting, QStringLiteral("BRO")), QStringLiteral("smtp-secret"));
        QCOMPARE(Settings::secret(Pop3PasswordSetting, QStringLiteral("BRO")), QStringLiteral("pop-secret"));
        QCOMPARE(Settings::secret(SmtpPasswordSetting, QStringLiteral("OTH")), QString()); // another company's

        FrmMailSetting again(c.session);
        QCOMPARE(box<QLineEdit>(again, "Text3")->text(), QString());
        QVERIFY(!box<QLineEdit>(again, "Text3")->placeholderText().isEmpty());
        QCOMPARE(box<QLineEdit>(again, "Text1")->text(), QStringLiteral("smtp2.broker.test"));
        QCOMPARE(box<QComboBox>(again, "Combo5")->currentText(), QStringLiteral("SMTP"));
        QCOMPARE(box<QComboBox>(again, "Combo6")->currentIndex(), -1);
        QCOMPARE(box<QLineEdit>(again, "Text10")->text(), QString());
        QVERIFY(!box<QLineEdit>(again, "Text10")->isEnabled());
        box<QPushButton>(again, "Command2")->click(); // "Refresh", then "Save"
        box<QPushButton>(again, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("All Field Are Manditory For SMTP Setting"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The certificate's address is shown from the first exchange, typed in
    // lower case, and saved for every exchange with the other settings.
    void theCertificateMailIdGoesToEveryExchange()
    {
        SetupCompany c;
        c.t->exec(QStringLiteral("DELETE FROM {CUPARA}"));
        c.t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, CERTMAILID) VALUES ('BSE', 'old@broker.test'), ('NSE', NULL)"));
        ScopedRecorder rec;
        FrmMailSetting form(c.session);
        QCOMPARE(box<QLineEdit>(form, "Text12")->text(), QStringLiteral("old@broker.test"));
        fill(form, c.upload);
        box<QLineEdit>(form, "Text12")->clear();
        QTest::keyClicks(box<QLineEdit>(form, "Text12"), "Sign@Broker.TEST");
        box<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Mail Server Setting Successfully Saved"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA} WHERE CERTMAILID = 'sign@broker.test'")).toInt(), 2);
    }

    // The mailing's "Mail Setting" opens the window that keeps the SMTP
    // host, login, password and certificate address: the mail transport
    // reads them back, the address is every exchange's, and the password is
    // in no table (the parameter table's SMTP columns included).
    void theMailingsMenuKeepsTheSmtpServerSettings()
    {
        SetupCompany c;
        ScopedRecorder rec;
        frmsendmail mailing(c.session);
        auto *item = mailing.findChild<QAction *>(QStringLiteral("m_mailset"));
        QVERIFY(item && item->isEnabled());
        int opened = 0;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *form = qobject_cast<FrmMailSetting *>(&d);
            if (!form)
                return 0;
            ++opened;
            fill(*form, c.upload);
            box<QLineEdit>(*form, "Text12")->clear();
            QTest::keyClicks(box<QLineEdit>(*form, "Text12"), "Sign@Broker.test");
            box<QPushButton>(*form, "Command1")->click();
            return 0;
        });
        item->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(rec.last(), QStringLiteral("Mail Server Setting Successfully Saved"));
        const MailSettings smtp = ReadMailSettings(c.t.db(), c.session.CompPrefix);
        QCOMPARE(smtp.host + QLatin1Char(' ') + smtp.user + QLatin1Char(' ') + smtp.password,
                 QStringLiteral("smtp.broker.test backoffice@broker.test smtp-secret"));
        QCOMPARE(c.count(QStringLiteral("{CUPARA} WHERE CERTMAILID = 'sign@broker.test'")), qint64(2));
        for (const char *table : {"CUPARA", "MSGSETUP"}) {
            auto q = c.t->query(QStringLiteral("SELECT * FROM {%1}").arg(QLatin1String(table)));
            while (q.next())
                for (int i = 0; i < q.columnCount(); ++i)
                    QVERIFY2(!q.text(i).contains(QStringLiteral("secret")), qPrintable(q.record().fieldName(i)));
        }
    }

    // Each check refuses in its turn and writes nothing.
    void mailSettingsChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("no SMTP host") << "Text1" << "" << "All Field Are Manditory For SMTP Setting";
        QTest::newRow("no POP3 password") << "Text7" << "" << "All Field Are Manditory For POP3 Setting";
        QTest::newRow("SMTP port") << "Text4" << "25a" << "Please Specify Valid SMTP Port Number";
        QTest::newRow("POP3 port") << "Text8" << "99999" << "Please Specify Valid POP3 Port Number";
        QTest::newRow("time-out empty") << "Text9" << "" << "Please Specify Valid Timeout Time";
        QTest::newRow("upload folder missing") << "TXTUPLOADPATH" << "/nonexistent/up" << "File Folder/Directory Doesn't Exist";
        QTest::newRow("upload folder empty") << "TXTUPLOADPATH" << "" << "File Folder/Directory Doesn't Exist";
    }
    void mailSettingsChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, message);
        SetupCompany c;
        ScopedRecorder rec;
        FrmMailSetting form(c.session);
        fill(form, c.upload);
        box<QLineEdit>(form, name.toLatin1().constData())->setText(value);
        box<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.shown.last().title, QStringLiteral("Validate"));
        QCOMPARE(c.count(QStringLiteral("{MSGSETUP}")), qint64(0));
        QVERIFY(!QFileInfo::exists(c.settingsFile));
    }

    // An upload folder past its column's 50 characters, which the box does
    // not take but a caller may give, is refused in words before anything is
    // written: the server refused it in its own words, and a company file
    // kept it whole.
    void anUploadFolderPastItsColumnIsRefusedInWords()
    {
        SetupCompany c;
        const QString deep = QStringLiteral("upload/") + QString(50, QLatin1Char('a'));
        QVERIFY(QDir(c.home.path()).mkpath(deep));
        mail::MailSetup s;
        s.smtpHost = QStringLiteral("smtp.broker.test");
        s.smtpUser = QStringLiteral("notes");
        s.smtpPort = QStringLiteral("587");
        s.pop3Host = QStringLiteral("pop.broker.test");
        s.pop3User = QStringLiteral("notes");
        s.pop3Port = QStringLiteral("995");
        s.timeout = QStringLiteral("30");
        s.uploadPath = deep;
        try {
            mail::saveMailSetup(c.t.db(), s, QStringLiteral("smtp-secret"), QStringLiteral("pop-secret"), QString());
            QFAIL("saved");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Upload Path takes at most 50 characters"));
        }
        QCOMPARE(c.count(QStringLiteral("{MSGSETUP}")), qint64(0));
    }

    // A password is not written into a settings file others can read (and
    // the row is not saved either).
    void passwordIsNotKeptInAFileOthersCanRead()
    {
        SetupCompany c;
        writeBytes(c.settingsFile, "[general]\nBannerText=Broker\n");
        QFile::setPermissions(c.settingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        ScopedRecorder rec;
        FrmMailSetting form(c.session);
        fill(form, c.upload);
        box<QPushButton>(form, "Command1")->click();
        QVERIFY2(rec.last().contains(QStringLiteral("can be read by other users")), qPrintable(rec.last()));
        QCOMPARE(c.count(QStringLiteral("{MSGSETUP}")), qint64(0));
        QVERIFY(!readBytes(c.settingsFile).contains("secret"));
    }

    // With the installation's settings file absent, an operator saving a
    // mail password made one of their own in the shared program folder,
    // which every operator's start now refuses (it is not root's or the
    // folder owner's). The password is refused instead, and no file made.
    void aPasswordMakesNoSettingsFileInASharedProgramFolder()
    {
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        constexpr unsigned group = 54320, anOperator = 54321;
        const test::FolderForOthers dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.whyNot()));
        const QString shared = test::makeSharedProgramFolder(dir.path(), group);
        QVERIFY(!shared.isEmpty());
        QString said;
        QCOMPARE(test::runChildAs(anOperator, group, {QStringLiteral("keepAMailPassword")}, &said,
                                  {QStringLiteral("KOVRA_HOME=") + shared, QStringLiteral("KOVRA_SETTINGS=")}),
                 1);
        QVERIFY2(said.startsWith(QStringLiteral("The settings file %1/kovra.conf is missing, and one of yours in %1, a folder of "
                                                "another user, would not be used: the password was not saved.")
                                     .arg(shared)),
                 qPrintable(said));
        QVERIFY(!QFileInfo::exists(shared + QStringLiteral("/kovra.conf")));
        // in a program folder of their own it is kept, for them alone
        QVERIFY(::chown(QFile::encodeName(shared).constData(), anOperator, group) == 0);
        QCOMPARE(test::runChildAs(anOperator, group, {QStringLiteral("keepAMailPassword")}, &said,
                                  {QStringLiteral("KOVRA_HOME=") + shared, QStringLiteral("KOVRA_SETTINGS=")}),
                 0);
        QCOMPARE(test::modeOf(shared + QStringLiteral("/kovra.conf")), 0600u);
    }

    // One text per report type; a type without a row shows an empty box;
    // line breaks are kept; an empty text is refused.
    void reportMessagesPerType()
    {
        SetupCompany c;
        ScopedRecorder rec;
        ReportMsg form(c.session);
        auto *type = box<QComboBox>(form, "Combo1");
        auto *text = box<QPlainTextEdit>(form, "Text1");
        QCOMPARE(type->count(), 11);
        QCOMPARE(type->currentText(), QStringLiteral("Financial Ledger"));
        QCOMPARE(text->toPlainText(), QString());
        box<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Report Message is Missing"));

        type->setCurrentIndex(type->findText(QStringLiteral("Email-Fin")));
        text->setPlainText(QStringLiteral("first"));
        box<QPushButton>(form, "Command1")->click();
        text->setPlainText(QStringLiteral("Dear client,\nyour ledger is attached."));
        box<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Report Message Successfully Saved"));
        type->setCurrentIndex(type->findText(QStringLiteral("Financial Ledger")));
        QCOMPARE(text->toPlainText(), QString());
        type->setCurrentIndex(type->findText(QStringLiteral("Email-Fin")));
        QCOMPARE(text->toPlainText(), QStringLiteral("Dear client,\nyour ledger is attached."));
        QCOMPARE(c.count(QStringLiteral("{REPORTMSG} WHERE REPORTTYPE = 'Email-Fin'")), qint64(1));
        QCOMPARE(mailBodyFor(c.t.db(), QStringLiteral("FIN_LEDGER")), QStringLiteral("Dear client,\nyour ledger is attached."));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(SettingsFormsTest)
#include "SettingsFormsTest.moc"
