#include "ShellFixture.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/Statements.h"
#include "app/CompanySelection.h"
#include "app/CommandLine.h"
#include "app/DemoCompany.h"
#include "app/Login.h"
#include "app/forms/LoginForm.h"
#include "billing/BillReports.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "fifo/FifoExport.h"
#include "mail/Documents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kovra;
using namespace kovra::app;

namespace {

// A child that starts as the program does in the program folder of
// KOVRA_HOME, up to its login, and tells, a line each: the settings file's
// DocumentGroup, whether the settings file and the company list may be
// used (their refusals), the file of the automatic login and the user it
// fills in.
int startUpToTheLogin(const QStringList &)
{
    QStringList said;
    said << QStringLiteral("group: ") + Settings::value(QStringLiteral("DocumentGroup"));
    try {
        Settings::requireUsable();
        said << QStringLiteral("settings: used");
    } catch (const std::exception &e) {
        said << QStringLiteral("settings: ") + QString::fromUtf8(e.what());
    }
    try {
        said << QStringLiteral("list: %1 companies").arg(readCompanyList(programFile(QStringLiteral("dblist.dbl"))).size());
    } catch (const std::exception &e) {
        said << QStringLiteral("list: ") + QString::fromUtf8(e.what());
    }
    try {
        const auto autoLogin = readDbIni(login::autoLoginFile());
        said << QStringLiteral("login file: ") + login::autoLoginFile();
        said << QStringLiteral("login: ") + (autoLogin ? autoLogin->userId : QStringLiteral("none"));
    } catch (const std::exception &e) {
        said << QStringLiteral("login: ") + QString::fromUtf8(e.what());
    }
    test::tell(said.join(QLatin1Char('\n')));
    return 0;
}

// A child that opens the login window of a company file of its own in the
// program folder of KOVRA_HOME, as it does after the company's selection,
// and tells what the window said, a line each.
int openTheLogin(const QStringList &)
{
    const QByteArray shared = qgetenv("KOVRA_HOME");
    test::ShellFixture f;
    qputenv("KOVRA_HOME", shared);
    ScopedRecorder rec;
    Main m;
    m.session().con3 = f.t.openAnother();
    login form(m, nullptr);
    form.tryAutoLogin();
    test::tell(rec.texts().join(QLatin1Char('\n')));
    return 0;
}

// A child that writes a document at the path of its argument through the
// document writer, as a run writes its reject list; tells "written" or why not.
int writeADocument(const QStringList &args)
{
    try {
        writeDocument(args.value(0), "C0001,1,LISTED\n");
        test::tell(QStringLiteral("written"));
    } catch (const std::exception &e) {
        test::tell(QString::fromUtf8(e.what()));
    }
    return 0;
}

// The program's command of its arguments ("--create-company" ...), as the
// program runs it, in the program folder of KOVRA_HOME; tells what the
// command said, on its output and its errors alike.
int programCommand(const QStringList &args)
{
    char *said = nullptr;
    size_t size = 0;
    FILE *to = ::open_memstream(&said, &size);
    if (!to)
        return 3;
    const int rc = app::runCommand(QStringList{QStringLiteral("kovra")} + args, to, to).value_or(2);
    std::fclose(to);
    test::tell(QString::fromLocal8Bit(said, qsizetype(size)));
    std::free(said);
    return rc;
}

// A child that tries to change the file of its argument as another operator
// would: add a line to it, put a file of its own in its place, remove it.
// Tells a line for each: "append: done" or "append: refused".
int tryToChange(const QStringList &args)
{
    const QString path = args.value(0);
    QStringList said;
    QFile f(path);
    said << QStringLiteral("append: ") + (f.open(QIODevice::Append) && f.write("N,1,FORGED\n") > 0 ? "done" : "refused");
    f.close();
    const QString mine = path + QStringLiteral(".mine");
    QFile own(mine);
    const bool written = own.open(QIODevice::WriteOnly) && own.write("FORGED\n") > 0;
    own.close();
    said << QStringLiteral("replace: ") + (written && ::rename(QFile::encodeName(mine).constData(), QFile::encodeName(path).constData()) == 0
                                               ? "done"
                                               : "refused");
    QFile::remove(mine);
    said << QStringLiteral("remove: ") + (::unlink(QFile::encodeName(path).constData()) == 0 ? "done" : "refused");
    test::tell(said.join(QLatin1Char('\n')));
    return 0;
}

// Where a run of the operator puts its files of a day, in the program folder
// of KOVRA_HOME: its arguments name the run and the company as the company
// list names it. Tells the path, or the refusal.
int dayFileOf(const QStringList &args)
{
    const QDate day(2025, 6, 16);
    // the company's own folder in the operator's work folder, as a session has it
    const QString company = companyFolderName(args.value(1), QStringLiteral("DEMO"));
    const auto work = [company] { return companyWorkFolder(company); };
    const QHash<QString, std::function<QString()>> runs = {
        {QStringLiteral("bills"), [&] { return billing::DailyBillPdfFile(work(), QStringLiteral("16-06-2025"), QStringLiteral("C0001")); }},
        {QStringLiteral("fifo"), [&] { return fifo::fifoCsvPath(work(), day, fifo::ReportKind::Intraday, QStringLiteral("ALL")); }},
        {QStringLiteral("statements"),
         [&] {
             accounts::StatementArgs a;
             a.from = a.to = day;
             accounts::StatementFiles files;
             files.workFolder = work();
             const QString path = accounts::statementFile(a, files, QStringLiteral("C0001"));
             makeDocumentFolder(QFileInfo(path).path());
             return path;
         }},
        {QStringLiteral("mail uploads"),
         [&] { return makeDocumentFolder(mail::uploadFolder(QStringLiteral("NetPosition"), QString(), day, work())); }},
    };
    try {
        test::tell(runs.value(args.value(0))());
        return 0;
    } catch (const std::exception &e) {
        test::tell(QString::fromUtf8(e.what()));
        return 1;
    }
}

unsigned ownerOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_uid) : ~0u;
}

QString loginOf(unsigned uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

} // namespace

KOVRA_CHILD(startUpToTheLogin, startUpToTheLogin)
KOVRA_CHILD(programCommand, programCommand)
KOVRA_CHILD(openTheLogin, openTheLogin)
KOVRA_CHILD(writeADocument, writeADocument)
KOVRA_CHILD(tryToChange, tryToChange)
KOVRA_CHILD(dayFileOf, dayFileOf)

// Two operators of one group start the program from the shared program
// folder of a server (root's or the owner's account's, set-group and sticky). The sticky bit keeps
// each from replacing the owner's files, but any operator may put a file
// there under a name not yet taken: the first to reach the login made
// db.ini there, and what they wrote in it filled every other operator's
// login; with the owner's kovra.conf or company list absent, one that an
// operator wrote was used by all.
class SharedProgramFolderTest : public QObject {
    Q_OBJECT

    static constexpr unsigned kGroup = 54320, kFirst = 54321, kSecond = 54322, kOwner = 54323;
    std::unique_ptr<test::FolderForOthers> m_dir;
    QString m_shared;

    // What the operator's program says, line by line, at its start.
    QStringList startAs(unsigned uid)
    {
        QString said;
        const int rc = test::runChildAs(uid, kGroup, {QStringLiteral("startUpToTheLogin")}, &said,
                                        {QStringLiteral("KOVRA_HOME=") + m_shared});
        if (rc != 0)
            return {QStringLiteral("exit %1: %2").arg(rc).arg(said)};
        return said.split(QLatin1Char('\n'));
    }

    // The owner's command run by `uid` in the shared program folder; what it
    // said in `said`.
    int ownersCommandAs(unsigned uid, QString *said)
    {
        return test::runChildAs(uid, kGroup,
                                {QStringLiteral("programCommand"), QStringLiteral("--create-company"), QStringLiteral("Kovra Demo Company"),
                                 QStringLiteral("demo.db"), QStringLiteral("DEMO"), QStringLiteral("--demo-day")},
                                said, {QStringLiteral("KOVRA_HOME=") + m_shared, QStringLiteral("KOVRA_ADMIN_PASSWORD=ADMIN1")});
    }

private Q_SLOTS:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("two operators' users are made by root");
        m_dir = std::make_unique<test::FolderForOthers>();
        if (!m_dir->isValid())
            QSKIP(qPrintable(m_dir->whyNot()));
        m_shared = test::makeSharedProgramFolder(m_dir->path(), kGroup);
        QVERIFY(!m_shared.isEmpty());
    }
    void cleanup()
    {
        m_dir.reset();
        m_shared.clear();
    }

    // The owner's command, as the program folder's owner: the folders that
    // every operator's runs share were made by whichever operator needed one
    // first, whose they were; the demo day's exchange files were everyone's
    // to read and, as the set-up had it, the group's to change (an operator
    // added a trade to the file another then imported). The command now makes
    // the shared folders the group's and sticky, its own; the day's folder
    // likewise, so that the operators add their files there; and the day's
    // files its own, readable by the group alone, which no operator changes,
    // replaces or removes.
    void theOwnersCommandMakesTheSharedFoldersAndKeepsTheDaysFiles()
    {
        QCOMPARE(::chown(QFile::encodeName(m_shared).constData(), kOwner, kGroup), 0);
        QString said;
        QVERIFY2(ownersCommandAs(kOwner, &said) == 0, qPrintable(said));
        // and in each shared folder the company's own, apart from another company's lists and letters
        for (const QString &name : QStringList{RejectListFolder, PenaltyLetterFolder, QStringLiteral("day-16062025"),
                                               RejectListFolder + QStringLiteral("/Kovra Demo Company"),
                                               PenaltyLetterFolder + QStringLiteral("/Kovra Demo Company")}) {
            const QString folder = m_shared + QLatin1Char('/') + name;
            QCOMPARE(ownerOf(folder), kOwner);
            QCOMPARE(test::modeOf(folder), 03770u);
        }
        const QString day = m_shared + QStringLiteral("/day-16062025"), trades = day + QStringLiteral("/X_16062025_41207.TXT");
        QFile file(trades);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        for (const QString &name : QDir(day).entryList(QDir::Files)) {
            QCOMPARE(ownerOf(day + QLatin1Char('/') + name), kOwner);
            QCOMPARE(test::modeOf(day + QLatin1Char('/') + name), 0640u);
        }
        QString errors;
        QCOMPARE(test::runChildAs(kSecond, kGroup, {QStringLiteral("tryToChange"), trades}, &errors), 0);
        QCOMPARE(errors.split(QLatin1Char('\n')),
                 QStringList({QStringLiteral("append: refused"), QStringLiteral("replace: refused"), QStringLiteral("remove: refused")}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // an operator reads the day's files and adds their own beside them
        QVERIFY2(test::writeFileAs(kFirst, kGroup, day + QStringLiteral("/X_MRG_TM_16062025_01.csv"), "C0001,1\n", 0600, &errors),
                 qPrintable(errors));
    }

    // A folder of the runs' or the day's that an operator made in the
    // program folder before the owner's command would be used by the
    // operators' runs as the owner's command found it, the operator's: the
    // command refuses it, naming it, its owner and the mend, before it makes
    // the company.
    void theOwnersCommandRefusesAnOperatorsFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("the reject lists") << RejectListFolder;
        QTest::newRow("the penalty letters") << PenaltyLetterFolder;
        QTest::newRow("the demo day") << "day-16062025";
    }
    void theOwnersCommandRefusesAnOperatorsFolder()
    {
        QFETCH(QString, folder);
        QCOMPARE(::chown(QFile::encodeName(m_shared).constData(), kOwner, kGroup), 0);
        const QString planted = m_shared + QLatin1Char('/') + folder;
        QVERIFY(QDir().mkdir(planted));
        QCOMPARE(::chown(QFile::encodeName(planted).constData(), kSecond, kGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(planted).constData(), 03770), 0);
        QString said;
        QCOMPARE(ownersCommandAs(kOwner, &said), 1);
        QVERIFY2(said.contains(QStringLiteral("The folder %1 belongs to %2, not to %3 or root: %2 could remove or replace the files "
                                              "the operators' runs put in it. Move it aside (as root: mv %1 %1.%2)")
                                   .arg(planted, loginOf(kSecond), loginOf(kOwner))),
                 qPrintable(said));
        QCOMPARE(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFileInfo::exists(m_shared + QStringLiteral("/dblist.dbl")));
        QVERIFY(!QFileInfo::exists(m_shared + QStringLiteral("/demo.db")));
    }

    // With the runs' shared folder at 2770 (the group may write, no sticky
    // bit: a mode root may give the owner's folder or one of its own), one
    // operator's reject list was written there, and another operator moved
    // it aside and put a forged file under its name: the writer checked who
    // owned the folders on the way, not whether the last one let others
    // remove and replace files. Such a folder is refused, naming it, its
    // mode and the mend, as for the settings file; the owner's command mends
    // the folders it made, and names one of root's instead of making the
    // company.
    void aSharedFolderWithoutTheStickyBitIsRefused_data()
    {
        QTest::addColumn<bool>("roots"); // the folder root's, else the owner's
        QTest::newRow("the owner's") << false;
        QTest::newRow("root's") << true;
    }
    void aSharedFolderWithoutTheStickyBitIsRefused()
    {
        QFETCH(bool, roots);
        QCOMPARE(::chown(QFile::encodeName(m_shared).constData(), kOwner, kGroup), 0);
        const QString rejects = m_shared + QLatin1Char('/') + RejectListFolder;
        QVERIFY(QDir().mkdir(rejects));
        QCOMPARE(::chown(QFile::encodeName(rejects).constData(), roots ? 0 : kOwner, kGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(rejects).constData(), 02770), 0);
        const QString listed = rejects + QStringLiteral("/NSE_NSE_16062025_X_16062025_41207.TXT.bad");
        QString said;
        QCOMPARE(test::runChildAs(kFirst, kGroup, {QStringLiteral("writeADocument"), listed}, &said), 0);
        const QString refusal = QStringLiteral("%1 can be removed and replaced by the members of its group: its folder %2 lets them "
                                               "write there without the sticky bit (mode 2770). Set the folder's sticky bit (chmod +t %2).")
                                    .arg(listed, rejects);
        QVERIFY2(said.contains(refusal), qPrintable(said));
        QVERIFY(!QFileInfo::exists(listed));
        QVERIFY(QDir(rejects).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        // the owner's command mends the owner's folder, and names root's
        QCOMPARE(ownersCommandAs(kOwner, &said), roots ? 1 : 0);
        if (roots) {
            QVERIFY2(said.contains(QStringLiteral("The folder %1 lets the members of its group remove and replace the files the "
                                                  "operators' runs put in it: it is root's, and its group may write there without "
                                                  "the sticky bit (mode 2770). As root: chmod +t %1, then run this command again.")
                                       .arg(rejects)),
                     qPrintable(said));
            QVERIFY(!QFileInfo::exists(m_shared + QStringLiteral("/dblist.dbl")));
            QCOMPARE(test::modeOf(rejects), 02770u);
            return;
        }
        QVERIFY(QFileInfo::exists(m_shared + QStringLiteral("/dblist.dbl")));
        QCOMPARE(test::modeOf(rejects), 03770u);
        QCOMPARE(test::runChildAs(kFirst, kGroup, {QStringLiteral("writeADocument"), listed}, &said), 0);
        QCOMPARE(said, QStringLiteral("written"));
        QCOMPARE(ownerOf(listed), kFirst);
        // and the other operator can no longer move it aside and plant another
        QCOMPARE(test::runChildAs(kSecond, kGroup, {QStringLiteral("tryToChange"), listed}, &said), 0);
        QCOMPARE(said.split(QLatin1Char('\n')),
                 QStringList({QStringLiteral("append: refused"), QStringLiteral("replace: refused"), QStringLiteral("remove: refused")}));
    }

    // The files a run makes in folders of a day (the bills' and net
    // positions' PDFs, the statements, the FIFO reports, the copies uploaded
    // for mailing) went into a folder of the day in the program folder, made
    // by whichever operator ran first, whose it was: another operator who
    // had made it first took the others' files. In a shared program folder
    // they go into the operator's own folder there, whatever another made.
    // And one operator's runs of two companies wrote the same day folder,
    // a client's bill of the second company replacing the first's, which its
    // mail run then sent: each company's go into a folder of its own there.
    void aRunsFoldersOfADayAreTheOperatorsOwnAndTheCompanys_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("below"); // the company's folder in the operator's own folder
        QTest::newRow("bills") << "bills" << "/16062025/DailyBill_16062025_C0001.pdf";
        QTest::newRow("fifo") << "fifo" << "/CURJDFLAG/16062025/FIFOReport_Intraday_ALL.csv";
        QTest::newRow("statements") << "statements" << "/16062025/Finlgr_16062025_C0001.txt";
        QTest::newRow("mail uploads") << "mail uploads" << "/NetPosition/16062025";
    }
    void aRunsFoldersOfADayAreTheOperatorsOwnAndTheCompanys()
    {
        QFETCH(QString, run);
        QFETCH(QString, below);
        for (const QString &name : {QStringLiteral("16062025"), QStringLiteral("CURJDFLAG"), QStringLiteral("NetPosition")}) {
            const QString planted = m_shared + QLatin1Char('/') + name;
            QVERIFY(QDir().mkdir(planted));
            QCOMPARE(::chown(QFile::encodeName(planted).constData(), kSecond, kGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(planted).constData(), 03770), 0);
        }
        const QString own = m_shared + QLatin1Char('/') + loginOf(kFirst);
        for (const QString &company : {QStringLiteral("Kovra Demo Company"), QStringLiteral("Kovra Second/Company")}) {
            QString said;
            const int rc = test::runChildAs(kFirst, kGroup, {QStringLiteral("dayFileOf"), run, company}, &said,
                                            {QStringLiteral("KOVRA_HOME=") + m_shared});
            QVERIFY2(rc == 0, qPrintable(said));
            QCOMPARE(said, own + QLatin1Char('/') + QString(company).replace(QLatin1Char('/'), QLatin1Char('_')) + below);
            QCOMPARE(ownerOf(QFileInfo(said).path()), kFirst);
        }
    }

    // Each operator's db.ini is their own, in their own folder of the shared
    // one: what one writes in theirs, or in a db.ini of the shared folder,
    // fills no other operator's login.
    void eachOperatorsLoginReadsTheirOwnFile()
    {
        const QString first = m_shared + QLatin1Char('/') + loginOf(kFirst), second = m_shared + QLatin1Char('/') + loginOf(kSecond);
        QStringList said = startAs(kFirst);
        QVERIFY2(said.contains(QStringLiteral("login file: ") + first + QStringLiteral("/db.ini")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.contains(QStringLiteral("login: none")), qPrintable(said.join(u'\n')));
        QCOMPARE(ownerOf(first + QStringLiteral("/db.ini")), kFirst); // made on the way, empty, in the first's own folder
        QCOMPARE(test::modeOf(first), 0700u);
        QVERIFY(!QFileInfo::exists(m_shared + QStringLiteral("/db.ini")));

        QVERIFY(test::writeFileAs(kFirst, kGroup, first + QStringLiteral("/db.ini"), "KIRAN\nKIRAN_PASSWORD\n", 0644));
        QVERIFY(test::writeFileAs(kFirst, kGroup, m_shared + QStringLiteral("/db.ini"), "KIRAN\nKIRAN_PASSWORD\n", 0644));
        said = startAs(kSecond);
        QVERIFY2(said.contains(QStringLiteral("login file: ") + second + QStringLiteral("/db.ini")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.contains(QStringLiteral("login: none")), qPrintable(said.join(u'\n')));
        // the first one's own habit still works for them
        said = startAs(kFirst);
        QVERIFY2(said.contains(QStringLiteral("login: KIRAN")), qPrintable(said.join(u'\n')));
    }

    // With another's folder where the operator's own is to be, the login said
    // nothing and the first run that wrote said only "... cannot be used: it
    // belongs to another user". The login window says it as it opens, naming
    // the folder, its owner and the mend; so does every run that would use it.
    void anOwnFolderOfAnothersIsToldAtTheLogin()
    {
        if (test::TestDb::onPostgres())
            QSKIP("the login's child opens a company file of its own");
        const QString own = m_shared + QLatin1Char('/') + loginOf(kFirst);
        QVERIFY(QDir().mkdir(own));
        QCOMPARE(::chown(QFile::encodeName(own).constData(), kSecond, kGroup), 0);
        const QString problem = QStringLiteral("The folder %1 for your own files cannot be used: it belongs to %2. Ask %2 or root to "
                                               "move it aside (mv %1 %1.%2); the program then makes the folder again for you alone.")
                                    .arg(own, loginOf(kSecond));
        QString said;
        QCOMPARE(test::runChildAs(kFirst, kGroup, {QStringLiteral("openTheLogin")}, &said, {QStringLiteral("KOVRA_HOME=") + m_shared}), 0);
        QCOMPARE(said, login::ownFolderUnusableText(problem));
        QVERIFY2(startAs(kFirst).contains(QStringLiteral("login: ") + problem), qPrintable(startAs(kFirst).join(u'\n')));
        // once moved aside the program makes it again, the operator's alone
        QVERIFY(QDir().rename(own, own + QStringLiteral(".aside")));
        QCOMPARE(test::runChildAs(kFirst, kGroup, {QStringLiteral("openTheLogin")}, &said, {QStringLiteral("KOVRA_HOME=") + m_shared}), 0);
        QCOMPARE(said, QString());
        QCOMPARE(ownerOf(own), kFirst);
    }

    // The settings file and the company list are used only when root or the
    // folder's owner (the owner's account, which writes the company list)
    // owns them: one an operator put there is refused, naming it and its
    // owner, and no setting is read from it.
    void anOperatorsSettingsAndCompanyListAreRefused()
    {
        QCOMPARE(::chown(QFile::encodeName(m_shared).constData(), kOwner, kGroup), 0);
        QCOMPARE(test::modeOf(m_shared), 03770u);
        QVERIFY(test::writeFileAs(kSecond, kGroup, m_shared + QStringLiteral("/kovra.conf"), "[general]\nDocumentGroup=staff\n", 0644));
        QVERIFY(test::writeFileAs(kSecond, kGroup, m_shared + QStringLiteral("/dblist.dbl"), "Forged|forged.db|FORGED\n", 0644));
        const QString owned = QStringLiteral(" belongs to %1, not to root or %2, the folder's owner: another user may have put it in "
                                             "its folder %3.")
                                  .arg(loginOf(kSecond), loginOf(kOwner), m_shared);
        QStringList said = startAs(kFirst);
        QVERIFY2(said.contains(QStringLiteral("group: ")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.filter(QStringLiteral("settings: The settings file is not used: ") + m_shared + QStringLiteral("/kovra.conf") + owned)
                         .size()
                     == 1,
                 qPrintable(said.join(u'\n')));
        QVERIFY2(said.filter(QStringLiteral("list: The company list is not used: ") + m_shared + QStringLiteral("/dblist.dbl") + owned)
                         .size()
                     == 1,
                 qPrintable(said.join(u'\n')));
        // nor by the one who wrote them
        said = startAs(kSecond);
        QVERIFY2(said.contains(QStringLiteral("group: ")) && said.filter(QStringLiteral("is not used")).size() == 2,
                 qPrintable(said.join(u'\n')));

        // the installation's own files, readable by the group, are used by
        // both: the settings file root's, the company list the owner's account's
        for (const QString &name : {QStringLiteral("kovra.conf"), QStringLiteral("dblist.dbl")})
            QVERIFY(QFile::remove(m_shared + QLatin1Char('/') + name));
        const auto write = [&](const QString &name, const QByteArray &bytes, unsigned owner) {
            QFile f(m_shared + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            f.close();
            QCOMPARE(::chown(QFile::encodeName(f.fileName()).constData(), owner, kGroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(f.fileName()).constData(), 0640), 0);
        };
        write(QStringLiteral("kovra.conf"), "[general]\nDocumentGroup=staff\n", 0);
        write(QStringLiteral("dblist.dbl"), "Kovra Demo Company|postgres:///kovra|DEMO\n", kOwner);
        for (const unsigned uid : {kFirst, kSecond}) {
            said = startAs(uid);
            QVERIFY2(said.contains(QStringLiteral("group: staff")) && said.contains(QStringLiteral("settings: used"))
                         && said.contains(QStringLiteral("list: 1 companies")),
                     qPrintable(said.join(u'\n')));
        }
    }
};

KOVRA_TEST(SharedProgramFolderTest)
#include "SharedProgramFolderTest.moc"
