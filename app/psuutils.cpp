/*
 * Implements the shared text helpers: key filters for numeric edits, a duration parser, duration
 * and clock formatters, and byte-wise string routines. The duration parser first rewrites its
 * input into digit runs and "!<unit>*" tokens with DurationCharToken. It then consumes one
 * number-and-unit pair at a time with ToNonNegative, UnitFactor and AddChecked. The formatters
 * split a count of seconds with SplitSeconds and build their texts through a bounded snprintf
 * wrapper.
 */
#include "app/psuutils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

namespace {

// ASCII backspace, which the key filters let through so that an edit can delete.
constexpr char kBackspace = 8;

// A whole text of digits as a non-negative 32-bit number.
bool ToNonNegative(const std::string& text, std::int32_t& out) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // from_chars reports an out-of-range error for digit strings above 2147483647, so an overlong
    // number fails instead of wrapping.
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Digits stay, unit letters become "!<unit>*", everything else is dropped.
std::string DurationCharToken(char c) {
    // Example: "1h 30m" becomes "1!H*30!M*", and the blank is dropped.
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= '0' && u <= '9') return std::string(1, u);
    switch (u) {
        case 'W':
        case 'D':
        case 'H':
        case 'M':
        case 'S':
            return std::string("!") + u + "*";
        default:
            return {};
    }
}

// Seconds per unit letter; 'S', like any other byte, counts as 1.
std::int32_t UnitFactor(char unit) {
    switch (unit) {
        case 'W':
            return 604800;
        case 'D':
            return 86400;
        case 'H':
            return 3600;
        case 'M':
            return 60;
        default:
            return 1;
    }
}

// The sum is formed in 64 bits so that an overflow is caught before narrowing. Every caller adds a
// non-negative amount, so only the upper bound needs a check.
bool AddChecked(std::int32_t& total, std::int64_t add) {
    const std::int64_t sum = static_cast<std::int64_t>(total) + add;
    if (sum > std::numeric_limits<std::int32_t>::max()) return false;
    total = static_cast<std::int32_t>(sum);
    return true;
}

struct Split {
    std::int32_t weeks, days, hours, minutes, seconds;
};

Split SplitSeconds(std::int32_t n) {
    // Example: 694861 seconds splits into 1 week, 1 day, 1 hour, 1 minute and 1 second.
    return {n / 604800, n % 604800 / 86400, n % 86400 / 3600, n % 3600 / 60, n % 60};
}

std::string Printf(const char* format, auto... args) {
    char buf[96];
    const int len = std::snprintf(buf, sizeof buf, format, args...);
    // snprintf returns the length it would have written; the min keeps the copy within the 95
    // characters actually stored, and a negative result gives an empty text.
    return len > 0 ? std::string(buf, std::min<std::size_t>(len, sizeof buf - 1)) : std::string();
}

}  // namespace

char FilterFloatKey(char key) {
    switch (key) {
        case ',':
        case '.':
            return FloatKeyDecimalChar;
        case kBackspace:
        case '-':
        case 'E':
        case 'e':
            return key;
        default:
            return key >= '0' && key <= '9' ? key : '\0';
    }
}

char FilterIntKey(char key) {
    if (key == kBackspace || key == '-' || (key >= '0' && key <= '9')) return key;
    return '\0';
}

std::string FilterFloatText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (FilterFloatKey(c) != '\0') out += c;
    }
    return out;
}

std::int32_t ParseDuration(const std::string& text) {
    constexpr std::int32_t kFailed = -3;
    std::string tokens;
    for (char c : text) tokens += DurationCharToken(c);

    std::int32_t total = 0;
    // A text made only of digits, such as "90", is already a number of seconds.
    if (ToNonNegative(tokens, total)) return total;
    // A number too long for 32 bits is no plain number; it then fails below
    // too, as it holds no unit.

    total = 0;
    for (;;) {
        const std::size_t star = tokens.find('*');
        if (star == std::string::npos) return kFailed;
        // Every '*' closes a "!<unit>*" token, so the unit sits right before it.
        const std::size_t bang = star - 2;
        std::int32_t number = 0;
        // The digits in front of the token are its number. An empty number, as in "h5" (tokens
        // "!H*5"), makes ToNonNegative fail.
        if (!ToNonNegative(tokens.substr(0, bang), number)) return kFailed;
        const char unit = tokens[star - 1];
        // Example: "1h 30m 15s" gives the tokens "1!H*30!M*15!S*", which add 3600, then 1800, then
        // 15, for a total of 5415.
        if (!AddChecked(total, static_cast<std::int64_t>(number) * UnitFactor(unit))) return kFailed;
        // Consumes the pair so that the next search starts at the following token.
        tokens.erase(0, star + 1);
        // Three or more characters can still hold another token; fewer cannot, and they are added
        // as plain seconds only when they are digits: "5m30" gives 300 + 30 = 330.
        if (tokens.size() >= 3) continue;
        std::int32_t rest = 0;
        // An empty or non-numeric tail adds nothing, so the total so far is returned.
        if (ToNonNegative(tokens, rest) && !AddChecked(total, rest)) return kFailed;
        return total;
    }
}

std::string FormatDurationShort(std::int32_t seconds) {
    if (seconds <= 0) return "0s";
    const Split s = SplitSeconds(seconds);
    if (s.weeks > 0) return Printf("%dw %dd %dh", s.weeks, s.days, s.hours);
    if (s.days > 0) return Printf("%dd %dh", s.days, s.hours);
    if (s.hours > 0) return Printf("%dh %dm", s.hours, s.minutes);
    return Printf("%dm %ds", s.minutes, s.seconds);
}

std::string FormatDurationLong(std::int32_t seconds) {
    if (seconds <= 0) return "0s";
    const Split s = SplitSeconds(seconds);
    std::string text;
    if (s.weeks > 0) text += Printf("%dw ", s.weeks);
    // Once a larger unit is printed, each smaller one follows even when it is zero: 3600 gives "1h
    // 0m 0s".
    if (!text.empty() || s.days > 0) text += Printf("%dd ", s.days);
    if (!text.empty() || s.hours > 0) text += Printf("%dh ", s.hours);
    return text + Printf("%dm %ds", s.minutes, s.seconds);
}

std::string FormatDurationFixed(std::int32_t seconds) {
    if (seconds <= 0) return "0s";
    const Split s = SplitSeconds(seconds);
    // %2d pads each field to two characters, so the text stays 15 characters wide below 100 weeks.
    return Printf("%2dw%2dd%2dh%2dm%2ds", s.weeks, s.days, s.hours, s.minutes, s.seconds);
}

std::string FormatMilliseconds(std::int32_t ms) {
    if (ms <= 0) return "0";
    // Whole days are removed by % 86400000 before the hours are taken, so 90000000 ms (25 hours)
    // shows as 1 hour.
    const std::int32_t hours = ms % 86400000 / 3600000;
    const std::int32_t minutes = ms % 3600000 / 60000;
    const std::int32_t seconds = ms % 60000 / 1000;
    // %2.2d prints at least two digits, with leading zeros.
    if (hours > 0) return Printf("%2d:%2.2d:%2.2d", hours, minutes, seconds);
    // The minute form shows hundredths of a second; the form below it shows thousandths.
    if (minutes > 0) return Printf("%2d:%2.2d.%2.2d", minutes, seconds, ms % 1000 / 10);
    return Printf("%2.2d.%3.3d", seconds, ms % 1000);
}

std::string ThreeDigitText(std::uint16_t n) {
    return Printf("%03u", static_cast<unsigned>(n > 999 ? 999 : n));
}

std::string StripControlChars(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The byte is compared as unsigned, so UTF-8 bytes above 127 are kept, and so is byte 31.
        if (static_cast<unsigned char>(c) >= 31) out += c;
    }
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would match everywhere, so the text is returned unchanged.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const auto hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search resumes after the match, so matches never overlap and replaced text is never
        // searched again.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string CaughtExceptionText() {
    try {
        // Rethrows the exception now being handled so that the catch clauses below can test its
        // type; with no exception active, the standard calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
