#pragma once

// A bench's log as a test writes it: a run, attempts begun and ended, radios
// refused, appended to a file as the station appends them (whole lines).

#include "record/attempt_record.h"

#include <QFile>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>

namespace rqv5::test {

class BenchLog {
public:
    BenchLog(QString path, QString station) : path_(std::move(path)), station_(std::move(station)) {
        run_ = idFor(QStringLiteral("run"), 0);
    }

    // Attempt `n`'s id: the same for the same station and n, in every test.
    QString idFor(const QString& what, int n) const {
        static const QUuid space =
            QUuid::fromString(QStringLiteral("{8c6a3a52-5b8e-4c1a-9d57-0f3e2b1a4c6d}"));
        return QUuid::createUuidV5(space, QStringLiteral("%1/%2/%3").arg(station_, what).arg(n))
            .toString(QUuid::WithoutBraces);
    }

    QByteArray start(int n) {
        QJsonObject r = startRecord(attemptStart(n));
        return stamped(r);
    }
    QByteArray end(int n, bool passed = true) {
        AttemptEnd e;
        e.start = attemptStart(n);
        e.time = e.start.time.addSecs(46);
        e.outcome = passed ? QStringLiteral("Completed.") : QStringLiteral("Write failed.");
        e.outcomeCode = passed ? QStringLiteral("completed") : QStringLiteral("write_failed");
        e.passed = passed;
        e.failedStep = passed ? QString() : QStringLiteral("write");
        e.diagnosisCode = passed ? QString() : QStringLiteral("refused_packet");
        e.seconds = 46.25;
        e.packetsSent = 252;
        return stamped(endRecord(e));
    }
    QByteArray refused(int n) {
        RefusedRadio r;
        r.time = timeOf(n);
        r.station = station_;
        r.slot = QStringLiteral("USB 1.4.%1").arg(n % 4 + 1);
        r.device = QStringLiteral("/dev/ttyUSB%1").arg(n % 4);
        r.outcomeCode = QStringLiteral("region_error");
        r.diagnosisCode = QStringLiteral("other_region");
        r.answer = QByteArrayLiteral("RE");
        QJsonObject record = refusedRecord(r);
        record.insert(QStringLiteral("operator"), QStringLiteral("kim")); // as the log adds it
        return stamped(record);
    }
    // Attempt n begun and ended: two lines.
    QByteArray attempt(int n, bool passed = true) { return start(n) + end(n, passed); }
    // Attempts 0 to count - 1, each `failEvery`-th (from the first) failed; none with 0.
    QByteArray attempts(int count, int failEvery = 0) {
        QByteArray lines;
        for (int n = 0; n < count; ++n)
            lines += attempt(n, failEvery == 0 || n % failEvery != 0);
        return lines;
    }

    // Appends `lines` to the log in one write.
    bool append(const QByteArray& lines) const {
        QFile file(path_);
        return file.open(QIODevice::Append) && file.write(lines) == lines.size();
    }
    const QString& path() const { return path_; }

    QDateTime timeOf(int n) const {
        return QDateTime(QDate(2026, 12, 1), QTime(7, 0), QTimeZone::utc()).addSecs(qint64(n) * 60);
    }

private:
    AttemptStart attemptStart(int n) const {
        AttemptStart s;
        s.attempt = idFor(QStringLiteral("attempt"), n);
        s.run = run_;
        s.operatorName = QStringLiteral("kim");
        s.time = timeOf(n);
        s.station = station_;
        s.slot = QStringLiteral("USB 1.4.%1").arg(n % 4 + 1);
        s.slotShort = s.slot;
        s.device = QStringLiteral("/dev/ttyUSB%1").arg(n % 4);
        s.adapter = AdapterInfo{QStringLiteral("0403:6001"), QStringLiteral("A10K3ZQ%1").arg(n % 4), {}};
        s.image = {QStringLiteral("built-in"), 0xa78b0327, QByteArray(32, '\x5a'), {}};
        s.programVersion = QStringLiteral("5.0.0");
        return s;
    }
    QByteArray stamped(QJsonObject record) {
        record.insert(QStringLiteral("run"), run_);
        record.insert(QStringLiteral("seq"), ++seq_);
        return recordLine(record);
    }

    QString path_;
    QString station_;
    QString run_;
    int seq_ = 0;
};

} // namespace rqv5::test
