#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace kovra::test {

// What the kernel tells of the opens of one file, or of the files in one
// folder (fanotify, which only root may use): the processes that opened
// it, and, with a hold, one open of this process's kept from ending until
// the test has done what is to come between that open's making of the file
// and what the program does next.
class OpenWatch {
public:
    struct Hold {
        std::function<bool(const QString &path)> which; // the open to hold: the first of this process's it accepts
        std::function<void()> meanwhile; // run on a thread of its own; other opens go on meanwhile
    };
    // Watches `path`; with `entries`, the files in the folder `path`.
    explicit OpenWatch(const QString &path, bool entries = false, Hold hold = {});
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool isValid() const;
    const QString &whyNot() const { return m_whyNot; }
    // The processes that opened it so far, each once, in turn.
    QList<qint64> openers() const;
    // Whether an open was held (and let go once `meanwhile` had run).
    bool held() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    QString m_whyNot;
};

} // namespace kovra::test
