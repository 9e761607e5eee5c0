#include "ShellFixture.h"
#include "TestDb.h"
#include "TestMain.h"
#include "YearCompany.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "schema/Schema.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace kovra;

namespace exportfoldertest {

using Company = test::YearCompany;

// Environment variables set for a scope, restored after it.
struct ScopedEnvironment {
    QList<std::pair<const char *, std::optional<QByteArray>>> saved;
    ScopedEnvironment(std::initializer_list<std::pair<const char *, QString>> values)
    {
        for (const auto &[name, value] : values) {
            saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qputenv(name, value.toLocal8Bit());
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : saved)
            value ? (void)qputenv(name, *value) : (void)qunsetenv(name);
    }
};

} // namespace exportfoldertest
using namespace exportfoldertest;

// What the windows propose to write went three ways: the UCC files into the
// export folder, the HTML notes, the trial balance's workbook and several
// exports into the operator's documents folder whatever the export folder, and
// the custodian CSV, the ledger's export, the margin reporting file and
// statements into the program folder. Every box of every window that proposes
// a file or a folder to write now proposes it in the export folder (the
// setting ExportFolder), and without the setting in the documents folder.
class ExportFolderTest : public QObject {
    Q_OBJECT

    // Boxes that name a folder of the program folder for another reason: the
    // mailing's folder of the documents it sends, the settings window's
    // program folder shown.
    const QStringList m_notOutputs{QStringLiteral("frmsendmail.Text1"), QStringLiteral("m_information.Text3")};

    // Every box of every window, as it opens, whose text is a path of `roots`:
    // "window.box" and the root it lies in.
    QMap<QString, QString> pathBoxes(const QStringList &roots)
    {
        QStringList names = ui::registeredForms();
        names.sort();
        Company c;
        QMap<QString, QString> found;
        for (const QString &n : names) {
            ScopedRecorder rec;
            rec.defaultAnswer = false;
            ui::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
            std::unique_ptr<QWidget> form(ui::formFor(n)(c.session, nullptr));
            if (!form)
                continue;
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            for (const auto *e : form->findChildren<QLineEdit *>()) {
                const QString path = QDir::fromNativeSeparators(e->text());
                const QString box = n + QLatin1Char('.') + e->objectName();
                for (const QString &root : roots)
                    if ((path == root || path.startsWith(root + QLatin1Char('/'))) && !m_notOutputs.contains(box))
                        found.insert(box, root);
            }
        }
        return found;
    }

private Q_SLOTS:
    void everyProposedFileIsInTheExportFolder()
    {
        QTemporaryDir login, program, exports;
        ScopedEnvironment env{{"HOME", login.path()}, {"KOVRA_HOME", program.path()}, {"KOVRA_EXPORTFOLDER", exports.path()}};
        const QString documents = documentsFolder();
        QVERIFY(documents.startsWith(login.path()));
        const QStringList roots{exports.path(), documents, program.path()};
        const QMap<QString, QString> set = pathBoxes(roots);
        QStringList elsewhere;
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            if (it.value() != exports.path())
                elsewhere << it.key() + QStringLiteral(" in ") + it.value();
        QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(QStringLiteral(", "))));
        for (const char *box : {"m_htmlCont.Text4", "M_UCCEXPORT.Dir1", "contcust.Text4", "m_clfinled.Text13", "financial_ssm2.Text5",
                                "m_marginedit.Text5", "m_marginedit.Text7", "m_ordtrdper.Text2"})
            QVERIFY2(set.contains(QLatin1String(box)), box);
        // without the setting the same boxes propose the operator's documents folder
        qunsetenv("KOVRA_EXPORTFOLDER");
        const QMap<QString, QString> unset = pathBoxes(roots);
        QCOMPARE(unset.keys(), set.keys());
        QCOMPARE(QSet<QString>(unset.cbegin(), unset.cend()), QSet<QString>{documents});
    }

    // The HTML notes and the UCC file of a second company of the same
    // operator went to the same documents folder as the first's and replaced
    // its files of the same names. Without ExportFolder each company's
    // windows propose a folder of its own in the documents folder, made (the
    // operator's alone) when its first file is written.
    void eachCompanyProposesAFolderOfItsOwn()
    {
        QTemporaryDir login, program;
        ScopedEnvironment env{{"HOME", login.path()}, {"KOVRA_HOME", program.path()}, {"KOVRA_EXPORTFOLDER", QString()}};
        qunsetenv("KOVRA_EXPORTFOLDER");
        const QString documents = documentsFolder();
        QStringList proposed;
        for (const QString &name : {QStringLiteral("Kovra Demo Company"), QStringLiteral("Kovra Second Company")}) {
            Company c;
            c.session.CompanyFolder = companyFolderName(name, c.session.user);
            for (const char *form : {"m_htmlCont", "M_UCCEXPORT"}) {
                ScopedRecorder rec;
                std::unique_ptr<QWidget> w(ui::formFor(QLatin1String(form))(c.session, nullptr));
                w->setAttribute(Qt::WA_DeleteOnClose, false);
                const QString box = QLatin1String(form) == QLatin1String("m_htmlCont") ? QStringLiteral("Text4") : QStringLiteral("Dir1");
                proposed << QDir::fromNativeSeparators(w->findChild<QLineEdit *>(box)->text());
            }
            QCOMPARE(proposed.mid(proposed.size() - 2), QStringList(2, QDir(documents).filePath(name)));
            ScopedRecorder rec;
            std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_useridexp"))(c.session, nullptr));
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
            QVERIFY2(QFile::exists(QDir(documents).filePath(name + QStringLiteral("/UserID_16062025.txt"))),
                     qPrintable(rec.texts().join(QLatin1Char('\n'))));
            QCOMPARE(test::modeOf(QDir(documents).filePath(name)), 0700u);
        }
        QCOMPARE(QSet<QString>(proposed.cbegin(), proposed.cend()).size(), 2);
    }

    // A fresh login has no documents folder: the ledger's Export(F7) refused
    // "The folder of ~/Documents/report.txt does not exist", where the notes
    // and the trial balance made it, and the exports that check their folder
    // first refused it too. Whatever writes into it, or proposes it in a save
    // picker, makes it, the operator's alone.
    void aFreshLoginsDocumentsFolderIsMadeOnFirstUse_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("written"); // in the documents folder; empty: a picker that writes nothing
        QTest::newRow("the client ledger's Export(F7)") << "m_clfinled" << "Command6" << "report.txt";
        QTest::newRow("the user ids' export") << "m_useridexp" << "Command2" << "UserID_16062025.txt";
        QTest::newRow("a picker of a file to save") << QString() << QString() << QString();
    }
    void aFreshLoginsDocumentsFolderIsMadeOnFirstUse()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, written);
        QTemporaryDir login, program;
        ScopedEnvironment env{{"HOME", login.path()}, {"KOVRA_HOME", program.path()}, {"KOVRA_EXPORTFOLDER", QString()}};
        qunsetenv("KOVRA_EXPORTFOLDER");
        const QString documents = documentsFolder();
        QVERIFY(documents.startsWith(login.path()) && !QFileInfo::exists(documents));
        ScopedRecorder rec;
        if (window.isEmpty()) {
            test::whenModalShows([](QWidget *picker) {
                if (auto *d = qobject_cast<QDialog *>(picker))
                    d->reject();
            });
            QCOMPARE(ui::pickFileToSave(nullptr, QString(), QDir(documents).filePath(QStringLiteral("Trades.csv"))), QString());
        } else {
            Company c;
            std::unique_ptr<QWidget> form(ui::formFor(window)(c.session, nullptr));
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            if (window == QLatin1String("m_clfinled")) {
                form->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("C001"));
                form->findChild<QLineEdit *>(QStringLiteral("Text11"))->setText(QStringLiteral("01-04-2025"));
                form->findChild<QLineEdit *>(QStringLiteral("Text12"))->setText(QStringLiteral("16-06-2025"));
            }
            form->findChild<QPushButton *>(button)->click();
            QVERIFY2(QFile::exists(QDir(documents).filePath(written)), qPrintable(rec.texts().join(QLatin1Char('\n'))));
        }
        QVERIFY(QFileInfo(documents).isDir());
        QCOMPARE(QFileInfo(documents).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The Margin File (MG13) and penalty file pickers opened in the folder
    // the program was started from when they were the session's first
    // picker (the next ones where the last had closed): a picker whose box
    // names no file opens in the day's folder, the exchange's import folder.
    void aPickerGivenNoFileOpensInTheDayFolder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::newRow("Margin File Import(MG13)") << "m_margimp" << "frmmargin" << "Command1";
        QTest::newRow("Penality Posting on the Basis of File") << "m_shortpenal" << "ShortPenal" << "Command3";
        QTest::newRow("Voucher Import") << "m_vouimp" << "vou_imp" << "Command4";
    }
    void aPickerGivenNoFileOpensInTheDayFolder()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, button);
        test::ShellFixture f;
        QTemporaryDir day;
        f.db().exec(QStringLiteral("UPDATE {CUPARA} SET FOLDERS = ?"), {day.path()});
        test::Driver d;
        auto runner = d.install();
        app::Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        ScopedRecorder rec;
        QAction *open = m.menuAction(item);
        QVERIFY(open && open->isEnabled());
        open->trigger();
        QWidget *form = m.findChild<QWidget *>(window);
        QVERIFY(form);
        QString opened;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *picker = qobject_cast<QFileDialog *>(w); picker && picker->isVisible()) {
                    opened = picker->directory().canonicalPath();
                    picker->reject();
                }
        });
        answer.start();
        form->findChild<QPushButton *>(button)->click();
        QCOMPARE(opened, QDir(day.path()).canonicalPath());
    }
};

KOVRA_TEST(ExportFolderTest)
#include "ExportFolderTest.moc"
