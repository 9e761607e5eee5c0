#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QProcess;
class QTemporaryDir;
class QWidget;

// Each test program runs every test class registered in it. A program may
// also serve as a child process of its own tests: "--child NAME args...".
namespace kovra::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
using ChildMain = std::function<int(const QStringList &args)>;

bool registerTest(const char *name, TestFactory factory);
bool registerChild(const char *name, ChildMain main);
// Runs test classes one after another, with Qt Test's arguments; returns
// how many of them failed. An abort or a time-out in any of them ends the
// program with one report of the signal.
int runTestClasses(const std::vector<std::pair<QString, TestFactory>> &classes, const QStringList &qtArgs);
// The path of the running test program, to start it as a child.
QString selfPath();

// A child's words for its test go on a channel of their own: a file the
// test names to it, apart from its standard and error output, where the
// libraries it loads write what they like (the font library's "Fontconfig
// error: ..." on a machine whose font cache it may not write). In a child:
// adds `words` to what it has told its test (on its standard output when it
// was started by hand).
void tell(const QString &words);

// What one child of the test tells it (tell()): named to the child before it
// starts, read once it has ended.
class ChildTold {
public:
    // The channel's file lies in `folder`, which the child may write in;
    // else in a folder of its own.
    explicit ChildTold(const QString &folder = QString());
    ~ChildTold();
    ChildTold(const ChildTold &) = delete;
    ChildTold &operator=(const ChildTold &) = delete;
    // `env` with the channel named in it, for the child.
    QProcessEnvironment environment(QProcessEnvironment env) const;
    QString words() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// Runs this program as its child (`args`: the child's name and its
// arguments) and waits for it, `timeoutMs` at most: returns its exit code
// (-1 when it did not end, or crashed: a child that did not end is killed),
// and in `told` what it told. Its error output goes to this program's.
int runChild(const QStringList &args, QString *told, int timeoutMs = 120000);

// Runs this program as its child (`args`: the child's name and its
// arguments) as the user `uid`, whose one group is `gid`, with the variables
// of `environment` ("NAME=value") set besides this program's own: two
// operators of one group, for a test run as root. Waits for it; returns its
// exit code (-1 when it did not end), and in `told` what it told; its error
// output goes to this program's. The child has a temporary folder of its
// own (TMPDIR and XDG_RUNTIME_DIR), as a user's login has: this program's
// may be one that only its owner may write in.
int runChildAs(unsigned uid, unsigned gid, const QStringList &args, QString *told,
               const QStringList &environment = {});
// The same without waiting: starts `p`, the child's own folder kept in `own`
// for as long as it runs; false, with the reason in `whyNot`, when it cannot
// be started so. What the child tells goes to `own`'s file "told".
bool startChildAs(QProcess &p, std::unique_ptr<QTemporaryDir> &own, unsigned uid, unsigned gid, const QStringList &args,
                  const QStringList &environment, QString *whyNot);

// The lines of an error output of the program itself (`kovra`) that the
// program wrote: it begins each of its own with "kovra: ", and what a library
// wrote there besides is none of its words.
QStringList programLines(const QString &errorOutput);

// A folder of the test's own, removed with it, that every user may pass
// through whatever the mode of TMPDIR: a child run as another user
// (runChildAs) reaches what the test puts there. It lies in TMPDIR when
// others may pass through every folder above it, else in /tmp; when neither
// is open to them it is not made, and whyNot() says so for the test's skip.
class FolderForOthers {
public:
    FolderForOthers();
    ~FolderForOthers();
    FolderForOthers(const FolderForOthers &) = delete;
    FolderForOthers &operator=(const FolderForOthers &) = delete;
    bool isValid() const { return m_dir != nullptr; }
    QString path() const;
    QString filePath(const QString &name) const;
    QString whyNot() const { return m_whyNot; }

private:
    QString m_whyNot;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Makes `parent` reachable by every user and, in it, the program folder two
// operators of the group `gid` share: "kovra", root's, 03770 (the group
// writes, each removes only its own files). Returns its path; empty when it
// could not be made.
QString makeSharedProgramFolder(const QString &parent, unsigned gid);

// Writes `bytes` to `path` (made, or emptied) with the permission bits
// `mode`, as the user `uid` of the group `gid` (runChildAs): a file that
// another operator puts in a shared folder. True when it was written.
bool writeFileAs(unsigned uid, unsigned gid, const QString &path, const QByteArray &bytes, unsigned mode,
                 QString *errors = nullptr);

// Rewrites the file `path` with its first `from` made `to`, as its writer
// would while an import's question stands; with `keepTime`, its time of last
// change is set back to what it was, so that only its bytes tell. False when
// the file holds no `from` or cannot be rewritten.
bool rewriteFile(const QString &path, const QByteArray &from, const QByteArray &to, bool keepTime);
// The same with the bytes that `edit` makes of the file's (none: not rewritten).
bool rewriteFile(const QString &path, const std::function<std::optional<QByteArray>(const QByteArray &)> &edit, bool keepTime);

// The permission bits of a file or folder (0600, 0700...), not following a
// link; 0 when there is none.
unsigned modeOf(const QString &path);

// Once the next modal window shows, however long it takes to come, `act` is
// done to it, once: what an operator does to a box that is about to come.
void whenModalShows(std::function<void(QWidget *modal)> act);

// A start line for child processes, so that they really run at the same
// time: each child, once ready (its connection open), reports and waits;
// the test lets them all go at once when every one has reported.
class StartBarrier {
public:
    // The barrier's files live in `folder` (a folder of the test).
    explicit StartBarrier(const QString &folder);
    // What a child is given to find the barrier.
    QString path() const { return m_path; }
    // Waits until `children` children have reported, then releases them;
    // false when they have not all reported within the time.
    bool release(int children, int timeoutMs = 120000) const;
    // In a child: reports ready and waits to be released; false on time-out.
    static bool wait(const QString &path, int timeoutMs = 120000);

private:
    QString m_path;
};

} // namespace kovra::test

#define KOVRA_TEST(Class)                                                                              \
    static const bool kovra_registered_##Class =                                                      \
        ::kovra::test::registerTest(#Class, [] { return std::unique_ptr<QObject>(new Class); });

#define KOVRA_CHILD(name, fn) static const bool kovra_child_##name = ::kovra::test::registerChild(#name, fn);
