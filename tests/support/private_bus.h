#pragma once

// A message bus of the test's own: dbus-daemon started on a configuration the
// test writes (a policy of its own, or the packaged one included), listening
// in a folder every user may reach, so that a part of the test run as nobody
// (unprivileged.h) connects as nobody. No system or session bus is touched.

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <sys/prctl.h>

namespace rqv5::test {

class PrivateBus {
public:
    // Everything allowed to everyone, with `policy` (busconfig elements)
    // after it: a rule of the test's own, an <include> of a file to load.
    static QString openPolicy() {
        return QStringLiteral("<policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>");
    }

    // The system bus's default: nothing owned and no call sent but where a
    // rule lets it, replies and signals through.
    static QString systemDefaults() {
        return QStringLiteral("<policy context=\"default\"><allow user=\"*\"/><deny own=\"*\"/>"
                              "<deny send_type=\"method_call\"/><allow send_type=\"signal\"/>"
                              "<allow send_requested_reply=\"true\" send_type=\"method_return\"/>"
                              "<allow send_requested_reply=\"true\" send_type=\"error\"/>"
                              "<allow receive_type=\"method_call\"/><allow receive_type=\"method_return\"/>"
                              "<allow receive_type=\"error\"/><allow receive_type=\"signal\"/>"
                              "<allow send_destination=\"org.freedesktop.DBus\" "
                              "send_interface=\"org.freedesktop.DBus\"/>"
                              "<allow send_destination=\"org.freedesktop.DBus\" "
                              "send_interface=\"org.freedesktop.DBus.Introspectable\"/></policy>");
    }

    explicit PrivateBus(const QString& policy = openPolicy()) {
        QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFile::ExeOther |
                                               QFile::ReadOther | QFile::ExeGroup | QFile::ReadGroup);
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                           "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth>%2</busconfig>\n")
                .arg(dir_.path(), policy)
                .toUtf8());
        file.close();
        daemon_.setProgram(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")));
        daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1"), QStringLiteral("--nopidfile")});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        // A test killed (by its time limit) takes its bus with it.
        daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        if (daemon_.program().isEmpty())
            return;
        daemon_.start();
        // The address is its first line; a configuration it refuses ends it.
        while (daemon_.waitForReadyRead(30000) || daemon_.canReadLine()) {
            if (daemon_.canReadLine()) {
                address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
                break;
            }
        }
    }
    ~PrivateBus() {
        for (const QString& name : std::as_const(names_))
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // dbus-daemon is there and took the configuration.
    bool ok() const { return !address_.isEmpty(); }
    bool installed() const { return !daemon_.program().isEmpty(); }
    QString address() const { return address_; }
    // What the daemon said about its configuration, when it refused it.
    QString errors() { return QString::fromUtf8(daemon_.readAllStandardError()); }

    // A new connection of this process (as the effective user now).
    QDBusConnection connect() {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("rqv5-test-bus-%1").arg(++counter);
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

    // The daemon ends, as a bus does when the machine goes down.
    void stop() {
        daemon_.kill();
        daemon_.waitForFinished();
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace rqv5::test
