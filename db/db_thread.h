#pragma once

#include "pg_connection.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

namespace rqv5::db {

// A connection used on a thread of its own, so that nothing the database does
// (a silent network path, a lock, a server that never answers) holds up the
// event loop that hands it work: a job runs there with the connection, and its
// answer comes back to the event loop of `context`. One job runs at a time;
// the others wait their turn. interrupt() ends the job under way at once.
class DbThread {
public:
    explicit DbThread(const QString& name);
    ~DbThread(); // the job under way is interrupted, the waiting ones dropped
    DbThread(const DbThread&) = delete;
    DbThread& operator=(const DbThread&) = delete;

    // Before the first job: each statement's deadline.
    void setDeadline(std::chrono::milliseconds deadline) { connection_.setDeadline(deadline); }

    // Runs `job` on the thread, then `done` with its answer on the thread of
    // `context`, unless `context` is gone by then.
    template <typename Answer>
    void run(QObject* context, std::function<Answer(PgConnection&)> job, std::function<void(Answer)> done) {
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(worker_.get(), [this, guard, job = std::move(job), done = std::move(done)] {
            Answer answer = job(connection_);
            if (guard)
                QMetaObject::invokeMethod(
                    guard.data(), [guard, done, answer = std::move(answer)] {
                        if (guard)
                            done(answer);
                    },
                    Qt::QueuedConnection);
        });
    }

    // Ends the job under way (its connection is closed) and the next ones'
    // waits, until clearInterrupt() is called from a job.
    void interrupt() { connection_.interrupt(); }

private:
    PgConnection connection_; // used on the thread only, but for interrupt()
    QThread thread_;
    std::unique_ptr<QObject> worker_; // lives on thread_: what runs there is posted to it
};

} // namespace rqv5::db
