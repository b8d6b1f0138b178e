#pragma once

#include "low_latency.h"
#include "serial_port.h"

#include <QSerialPort>

namespace rqv5 {

// The program's serial port: a QSerialPort on the device that the COM number
// stands for (see resolveComPort), or on a device path given directly. An open
// that fails is kept as a PortOpenFailure and reported on the rqv5.link logging
// category with its reason and what to do about it.
class QtSerialPort : public SerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;

    void setSettings(std::string_view settings) override;
    LineSettings settings() const override { return settings_; }
    void setPortNumber(int number) override { number_ = number; }
    int portNumber() const override { return number_; }
    // When not empty, open() opens this device ("/dev/ttyUSB0") instead of the
    // one the port number stands for.
    void setDevice(const QString& path) { device_ = path; }
    QString device() const { return device_; }
    bool isOpen() const override { return port_.isOpen(); }
    void open() override;
    void close() override;
    std::optional<PortOpenFailure> lastOpenFailure() const override { return openFailure_; }
    void clearOpenFailure() override { openFailure_.reset(); }
    void write(const QByteArray& bytes) override;
    int bytesWaiting() override;
    QByteArray readAll() override;
    void expectBytes(int count) override;

private:
    [[noreturn]] void failOpen(PortOpenFailure failure);
    void applySettings();
    void checkUsable(const char* operation);
    // Bytes the driver holds that QSerialPort has not read yet.
    int driverWaiting() const;
    // The driver reports the port readable once this many bytes are in (VMIN).
    void setReadMinimum(int bytes);
    void updateReadMinimum();
    // How the log names the port: COMn, or the device it was given.
    QString portLabel() const;

    QSerialPort port_;
    LineSettings settings_;
    int number_ = 1;
    QString device_;
    std::optional<PortOpenFailure> openFailure_;
    int expected_ = 0;
    int readMinimum_ = -1; // the VMIN last set; -1 when QSerialPort may have reset it
    LowLatency lowLatency_;
};

} // namespace rqv5
