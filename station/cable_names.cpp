#include "cable_names.h"

#include "adapters.h"

#include <QRegularExpression>
#include <algorithm>

namespace rqv5 {

namespace {

// udev's by-id name of a USB serial adapter: "usb-" + maker_model_serial +
// "-if00" + "-port0"; the words between are what tells adapters apart.
QStringList byIdWords(const QString& last) {
    static const QRegularExpression byId(QStringLiteral("^usb-(.+?)(-if\\d+)?(-port\\d+)?$"));
    const auto match = byId.match(last);
    return match.hasMatch() ? match.captured(1).split(QLatin1Char('_')) : QStringList();
}

QString lastPart(const QString& name) {
    if (!name.contains(QLatin1Char('/')) || name.endsWith(QLatin1Char('/')))
        return name;
    const QString last = name.section(QLatin1Char('/'), -1);
    // A number alone ("/dev/pts/4") says little without its folder.
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    return number.match(last).hasMatch() ? name.section(QLatin1Char('/'), -2) : last;
}

// The words of several by-id names without those all of them share at the head
// and the tail; one name alone keeps its last word, the serial number.
QList<QStringList> distinctWords(QList<QStringList> words) {
    if (words.size() == 1) {
        words.first() = QStringList{words.first().last()};
        return words;
    }
    const auto shortest = std::min_element(words.begin(), words.end(), [](const auto& a, const auto& b) {
                              return a.size() < b.size();
                          })->size();
    qsizetype head = 0;
    while (head < shortest && std::all_of(words.begin(), words.end(), [&](const QStringList& w) {
               return w[head] == words.first()[head];
           }))
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head && std::all_of(words.begin(), words.end(), [&](const QStringList& w) {
               return w[w.size() - 1 - tail] == words.first()[words.first().size() - 1 - tail];
           }))
        ++tail;
    for (QStringList& w : words) {
        const QStringList kept = w.mid(head, w.size() - head - tail);
        if (!kept.isEmpty()) // two names alike: the whole name, as nothing tells them apart
            w = kept;
    }
    return words;
}

} // namespace

QStringList cableShortNames(const QStringList& names) {
    // A record names a port with a known socket "PORT (USB 1.4.2)".
    static const QRegularExpression withSocket(QStringLiteral("^.+ \\((.+)\\)$"));
    QList<CableNaming> cables;
    for (const QString& name : names) {
        const auto match = withSocket.match(name);
        cables.append({name, match.hasMatch() ? match.captured(1) : QString()});
    }
    return cableShortNames(cables);
}

QStringList cableShortNames(const QList<CableNaming>& cables) {
    QStringList shortNames;
    QList<qsizetype> byIdAt;
    QList<QStringList> byId;
    for (const auto& [name, socketName] : cables) {
        const QString last = lastPart(name);
        if (!socketName.isEmpty()) {
            shortNames << socketName;
        } else if (const QString socket = socketShortName(last); socket != last) {
            shortNames << socket;
        } else if (const QStringList words = byIdWords(last); !words.isEmpty()) {
            byIdAt << shortNames.size();
            byId << words;
            shortNames << last;
        } else {
            shortNames << last;
        }
    }
    if (!byId.isEmpty()) {
        const QList<QStringList> words = distinctWords(byId);
        for (qsizetype i = 0; i < byIdAt.size(); ++i)
            shortNames[byIdAt[i]] = words[i].join(QLatin1Char('_'));
    }
    return shortNames;
}

} // namespace rqv5
