#pragma once
// What the link needs of a serial port. The real port (serialport.h) and the
// scripted fake ports of the tests implement it.

#include <string>

class PortInterrupt;

class ISerialPort {
public:
    virtual ~ISerialPort() = default;

    // Take the conventional lock file when opening.
    virtual void SetLinuxLock(bool on) = 0;
    // Opens the device; LastError() is 0 on success.
    virtual void Connect(const std::string& device) = 0;
    // Speed, data bits, parity ('N', 'E', 'O'), stop bits, software and hardware flow control.
    virtual void Config(int baud, int bits, char parity, int stopBits, bool softFlow, bool hardFlow) = 0;
    // A received line ends at CR, LF, CR LF or LF CR.
    virtual void SetConvertLineEnd(bool on) = 0;
    // Once it is raised, every wait for input ends at once as a time-out;
    // sending is not affected. Null: none. It must outlive the port.
    virtual void SetInterrupt(const PortInterrupt* interrupt) = 0;

    // Writes every byte of the text. Input that came in after a receive gave
    // up is dropped first, and so is the rest of a line cut short, whenever
    // it comes. A late reply that arrives whole after this text is not
    // caught here.
    virtual void SendString(const std::string& text) = 0;
    // One line without its line end; "" with 9997 when none arrives in time.
    virtual std::string RecvString(int timeoutMs) = 0;
    // Whatever has arrived, or arrives within the time-out.
    virtual std::string RecvPacket(int timeoutMs) = 0;
    // True as soon as received data is waiting.
    virtual bool CanRead(int timeoutMs) = 0;
    // Received bytes not yet taken, including those already buffered.
    virtual int WaitingDataEx() = 0;

    virtual int LastError() const = 0;
    virtual std::string LastErrorDesc() const = 0;

    // Closes the device and releases its lock.
    virtual void CloseSocket() = 0;
};
