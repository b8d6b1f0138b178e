#pragma once

#include "link/radio_update.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdio>

namespace rqv5::cli {

// What the user watches while radios update. On a terminal: one live line per
// radio (port, step, a progress bar with percent, elapsed time), redrawn in
// place ten times a second. Otherwise: one plain line per step change and per
// outcome, with no escape codes and no carriage returns, so logs stay readable.
class UpdateFront : public QObject {
    Q_OBJECT
public:
    struct Radio {
        RadioPort port;
        QString device; // what the port resolved to when the run began
        UpdateStep step = UpdateStep::Identify;
        int percent = 0;
        bool finished = false;
        RadioResult result;
        QElapsedTimer elapsed;
    };

    // `stream` is standard output, or standard error when standard output
    // carries JSON; `live` when it is a terminal.
    UpdateFront(QList<Radio> radios, std::FILE* stream, bool live, QObject* parent = nullptr);

    void watch(int index, RadioUpdate& update);
    const QList<Radio>& radios() const { return radios_; }
    // The closing table, and the reasons a port could not be opened.
    void printSummary(bool interrupted);

private:
    void onStep(int index, UpdateStep step);
    void onProgress(int index, int row, int lastRow);
    void onFinished(int index, const RadioResult& result);
    void redraw();
    QString liveLine(const Radio& radio) const;
    void print(const QString& text);

    QList<Radio> radios_;
    std::FILE* stream_;
    bool live_;
    bool drawn_ = false;
    QTimer redrawTimer_;
    int nameWidth_ = 4;
};

// The outcome as results name it: the window's text, or "Interrupted." for a
// radio the user stopped.
QString outcomeText(const RadioResult& result);

} // namespace rqv5::cli
