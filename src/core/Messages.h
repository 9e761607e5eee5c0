#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra {

// The one way the program speaks to the operator. Windows show message boxes;
// tests install a recorder that keeps what was said and answers questions.
class Messages {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    // The buttons of a question: Yes and No, or OK and Cancel (a step about to
    // be kept or thrown away); Yes and No with No the default, for a step the
    // operator should take only on purpose (Enter and Esc answer No); Yes and
    // No about what a run has done, Yes keeping it and No undoing it, which
    // Esc and the frame's close button do not answer: an Esc pressed for
    // something else as the question comes (the way out of a wait that has
    // just ended) undid the run unread.
    enum class Answers { YesNo, OkCancel, YesNoDefaultNo, KeepOrUndo };

    virtual ~Messages() = default;
    // A message with a single OK button. An empty title means the program's own.
    virtual void show(const QString &text, const QString &title, Icon icon) = 0;
    // A question; true for Yes (or OK).
    virtual bool ask(const QString &text, const QString &title, Answers answers = Answers::YesNo) = 0;
    // A question that stops nothing while it waits for its answer: a run
    // waiting for a day another operator holds goes on waiting (its
    // transaction open, which a modal box must never be shown over).
    // `answered` is called with the answer, unless the returned function
    // withdraws the question first (the wait has ended). Without an operator
    // to answer, it is never answered.
    using Withdraw = std::function<void()>;
    virtual Withdraw askMeanwhile(const QString &text, const QString &title, std::function<void(bool yes)> answered);

    // A message that only its OK closes (a click, Enter or Space), not Esc
    // nor the frame's close button: a run's word of what it undid, which an
    // Esc pressed for something else as it comes would take away unread.
    virtual void showUntilRead(const QString &text, const QString &title) { show(text, title, Icon::Information); }

    void information(const QString &text, const QString &title = QStringLiteral("Message"))
    { show(text, title, Icon::Information); }
    void validation(const QString &text) { show(text, QStringLiteral("Validate"), Icon::Information); }
    void error(const QString &text) { show(text, QStringLiteral("Error"), Icon::Critical); }

    // The messages object in force for this process (the windows' boxes in the
    // program, a recorder in tests).
    static Messages &current();
    static void install(Messages *messages);

    // How many database transactions are open in this process; the database
    // layer installs the probe. A message must never be shown while one is
    // open (the operator would hold the write lock while reading it).
    static void setTransactionProbe(int (*probe)());
    static int openTransactions();
};

// Records every message; answers questions from a queue (default: yes).
class RecordingMessages : public Messages {
public:
    struct Shown {
        QString text;
        QString title;
        Icon icon;
        bool question;
        int openTransactions; // transactions open when it was shown: must be 0
        Answers buttons = Answers::YesNo;
        bool meanwhile = false; // asked without stopping a run: may be shown inside a transaction
        bool untilRead = false; // closed by its OK only (showUntilRead)
    };

    void show(const QString &text, const QString &title, Icon icon) override;
    bool ask(const QString &text, const QString &title, Answers buttons = Answers::YesNo) override;
    // Answered at once, from the same queue.
    Withdraw askMeanwhile(const QString &text, const QString &title, std::function<void(bool yes)> answered) override;
    void showUntilRead(const QString &text, const QString &title) override;

    QList<Shown> shown;
    QList<bool> answers;
    bool defaultAnswer = true;

    QStringList texts() const;
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
    // The messages shown while a transaction was open (a fault).
    QStringList shownInsideTransaction() const;
};

// Installs a recorder for the lifetime of the object, restoring the previous one.
class ScopedRecorder : public RecordingMessages {
public:
    ScopedRecorder();
    ~ScopedRecorder() override;

private:
    Messages *m_previous;
};

} // namespace kovra
