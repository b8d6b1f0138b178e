#include "db_thread.h"

namespace rqv5::db {

DbThread::DbThread(const QString& name) : worker_(std::make_unique<QObject>()) {
    worker_->moveToThread(&thread_);
    thread_.setObjectName(name);
    thread_.start();
}

DbThread::~DbThread() {
    connection_.interrupt();
    thread_.quit();
    thread_.wait();
    // worker_ goes with the thread ended: what was posted to it is dropped.
}

} // namespace rqv5::db
