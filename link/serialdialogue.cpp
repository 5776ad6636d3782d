#include "link/serialdialogue.h"

#include "app/psuutils.h"
#include "app/sharedtext.h"
#include "link/pollreply.h"

SerialDialogue::SerialDialogue(std::unique_ptr<ISerialPort> port, Hooks hooks)
    : port_(std::move(port)), hooks_(std::move(hooks)) {}

SerialDialogue::~SerialDialogue() { Close(); }

void SerialDialogue::Close() {
    if (closed_ || !port_) return;
    closed_ = true;
    try {
        port_->CloseSocket();
    } catch (...) {
    }
}

void SerialDialogue::MarkFailed() { Fail(); }

void SerialDialogue::Fail() {
    if (failed_) return;
    failed_ = true;
    if (hooks_.LinkFailed) hooks_.LinkFailed();
}

void SerialDialogue::DiscardStaleInput() {
    // A late answer to an earlier query must not be taken for the next one.
    staleInput_ = false;
    try {
        for (int i = 0; i < 16 && port_->WaitingDataEx() > 0; ++i) port_->RecvPacket(0);
    } catch (...) {
    }
}

void SerialDialogue::SendCommand(const std::string& command) {
    if (failed_ || closed_) return;
    if (staleInput_) DiscardStaleInput();
    try {
        port_->SendString(command + "\n");
    } catch (...) {
    }
    lastError_ = port_->LastError();
    if (lastError_ > 0 && lastError_ != kQuietError) {
        hooks_.Show("Send error: " + std::to_string(lastError_) + "\t" + port_->LastErrorDesc());
        Fail();
    }
}

std::string SerialDialogue::ReceiveReply(int timeoutMs, bool joinExtraLines) {
    if (failed_ || closed_) return {};
    std::string line = CutUtf8(port_->RecvString(timeoutMs), kMaxLineBytes);
    lastError_ = port_->LastError();
    if (lastError_ > 0) {
        ++errorRun_;
        staleInput_ = true;
        if (lastError_ != kQuietError) {
            hooks_.Show("Recv error: " + std::to_string(lastError_) + "\t" + port_->LastErrorDesc());
            if (errorRun_ > kMaxErrorRun) Fail();
        }
    } else {
        errorRun_ = 0;
    }
    if (joinExtraLines && !failed_) {
        hooks_.Sleep(20);
        try {
            for (int joined = 0; joined < kMaxJoinedLines && port_->WaitingDataEx() > 1; ++joined) {
                std::string extra = port_->RecvString(timeoutMs);
                if (port_->LastError() != 0) break;
                line += ',';
                line += CutUtf8(extra, kMaxLineBytes);
            }
        } catch (...) {
        }
    }
    receivedChars_ += static_cast<std::int64_t>(line.size());
    line = ReplaceAll(line, "\n", ",");
    line = ReplaceAll(line, "\r", ",");
    for (int i = 0; i < 3; ++i) line = ReplaceAll(line, ",,", ",");
    return line;
}

std::string SerialDialogue::ReceiveLineDirect(int timeoutMs) {
    if (failed_ || closed_) return {};
    std::string line = CutUtf8(port_->RecvString(timeoutMs), kMaxLineBytes);
    if (line.empty()) staleInput_ = true;
    return line;
}
