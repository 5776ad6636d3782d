#pragma once
// A text written by one thread and read by another: readers always get a
// whole copy, never a text while it is being replaced.

#include <mutex>
#include <string>

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string initial) : value_(std::move(initial)) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    std::string get() const {
        std::lock_guard<std::mutex> g(lock_);
        return value_;
    }
    void set(std::string v) {
        std::lock_guard<std::mutex> g(lock_);
        value_ = std::move(v);
    }
    operator std::string() const { return get(); }
    SharedText& operator=(std::string v) {
        set(std::move(v));
        return *this;
    }

private:
    mutable std::mutex lock_;
    std::string value_;
};

// Cuts a text to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);
