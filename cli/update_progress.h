#pragma once

#include "link/update_runner.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace rqv5::cli {

// What the user watches while radios update: live lines on a terminal, plain
// lines otherwise (see LiveProgress and PlainProgress in the source).
class UpdateProgress : public QObject {
    Q_OBJECT
public:
    // `stream` is standard output, or standard error when standard output
    // carries JSON. Live lines when it is a terminal tall enough for them.
    static std::unique_ptr<UpdateProgress> create(const QList<RadioPort>& ports, std::FILE* stream);
    ~UpdateProgress() override = default;

    void watch(const UpdateRunner& runner);
    // A message for standard error, ending in a newline, that must stay where
    // the user can read it: above the live lines, which are drawn again below it.
    virtual void message(const QString& text) = 0;
    // The run has ended: the radios' last state stays on screen.
    virtual void close() {}

    bool live() const { return live_; }

protected:
    struct Radio {
        RadioPort port;
        UpdateStep step = UpdateStep::Identify;
        int percent = 0;      // of the whole update
        int writePercent = 0; // of the write alone
        bool finished = false;
        RadioResult result;
        QElapsedTimer elapsed;
    };

    UpdateProgress(const QList<RadioPort>& ports, std::FILE* stream, bool live);
    virtual void stepChanged(const Radio& radio) = 0;
    virtual void progressed(const Radio& radio, int writePercentBefore) = 0;
    virtual void finished(const Radio& radio) = 0;
    void print(const QString& text);
    int nameWidth() const { return nameWidth_; }
    qint64 elapsedMs(const Radio& radio) const;

    QList<Radio> radios_;
    std::FILE* stream_;

private:
    void onStep(int index, UpdateStep step);
    void onProgress(int index, int row, int lastRow);
    void onFinished(int index, const RadioResult& result);

    bool live_;
    int nameWidth_ = 4;
};

// Elapsed time as mm:ss.
QString clockText(qint64 ms);

} // namespace rqv5::cli
