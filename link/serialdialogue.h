#pragma once
// Sending commands to the supply and reading its replies, with the error
// rules of the link: error codes, the receive-error run, joined multimeter
// lines and bounded replies. Once the link has failed (a send error, or too
// many receive errors in a row) it asks for the disconnect once and stops
// touching the port.

#include "platform/iserialport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SerialDialogue {
public:
    // Longest reply line kept; the rest of a longer line is dropped.
    static constexpr std::size_t kMaxLineBytes = 4096;
    // Extra lines joined to one multimeter reply at most.
    static constexpr int kMaxJoinedLines = 8;
    // Receive errors in a row that are still tolerated.
    static constexpr int kMaxErrorRun = 7;
    // Serial error code that is counted but not reported.
    static constexpr int kQuietError = 110;

    struct Hooks {
        std::function<void(const std::string&)> Show;  // a status line for the log
        std::function<void()> LinkFailed;              // once: ask for the disconnect
        std::function<void(int)> Sleep;                // milliseconds
    };

    SerialDialogue(std::unique_ptr<ISerialPort> port, Hooks hooks);
    ~SerialDialogue();

    ISerialPort& Port() { return *port_; }

    // Sends the command and a line feed.
    void SendCommand(const std::string& command);
    // One reply (a port exception passes through), with the multimeter's extra lines joined by commas when
    // joinExtraLines; line ends become commas.
    std::string ReceiveReply(int timeoutMs, bool joinExtraLines);
    // One line straight from the port: no error counting, no joining.
    std::string ReceiveLineDirect(int timeoutMs);

    int LastError() const { return lastError_; }
    std::int64_t ReceivedChars() const { return receivedChars_; }
    bool Failed() const { return failed_; }

    // The port misbehaved in a way the error codes do not tell.
    void MarkFailed();
    // Closes the device and releases its lock.
    void Close();

private:
    void Fail();
    void DiscardStaleInput();

    std::unique_ptr<ISerialPort> port_;
    Hooks hooks_;
    int lastError_ = 0;
    int errorRun_ = 0;
    std::int64_t receivedChars_ = 0;
    bool staleInput_ = false;  // a reply may still be on its way after a time-out
    bool failed_ = false;
    bool closed_ = false;
};
