#include "app/psucommon.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

void SetRecordUnit(TMeasurementRecord& record, const std::string& unit) {
    std::string cut = CutUtf8(unit, 4);
    std::memset(record.DmmUnit, 0, sizeof record.DmmUnit);
    std::memcpy(record.DmmUnit, cut.data(), cut.size());
}

std::mutex& ThreadLock() {
    static std::mutex* lock = new std::mutex;  // lives until the process ends
    return *lock;
}

namespace {
PublishedReadings& Published() {
    static PublishedReadings r;
    return r;
}
}  // namespace

void PublishReadingSnapshot(const PublishedReadings& r) {
    std::lock_guard<std::mutex> g(ThreadLock());
    std::uint64_t seq = Published().Sequence + 1;
    Published() = r;
    Published().DmmUnit = CutUtf8(r.DmmUnit, 4);
    Published().Sequence = seq;
}

PublishedReadings ReadingSnapshot() {
    std::lock_guard<std::mutex> g(ThreadLock());
    return Published();
}

void CopyReadingSnapshot(PublishedReadings& into) {
    std::lock_guard<std::mutex> g(ThreadLock());
    into = Published();
}

std::int32_t PublishedProgramRuntime() {
    std::lock_guard<std::mutex> g(ThreadLock());
    return Published().ProgramRuntime;
}

void SetPublishedDmmFunction(std::int32_t f) {
    std::lock_guard<std::mutex> g(ThreadLock());
    Published().DmmFunction = f;
}

void SetPublishedProgramRuntime(std::int32_t seconds) {
    std::lock_guard<std::mutex> g(ThreadLock());
    Published().ProgramRuntime = seconds;
}

// ---------------------------------------------------------------- mailbox
void CommandMailbox::Put(int code, const std::string& text, bool isSetpoint) {
    std::unique_lock<std::mutex> g(lock_);
    // A waiting set-point is out of date: drop it, and queue the new one
    // behind whatever the operator queued since.
    if (isSetpoint) std::erase_if(queue_, [](const Entry& e) { return e.setpoint; });
    if (queue_.size() >= kCapacity) {
        // Drop the oldest poll or idle request first; they carry nothing.
        auto it = std::find_if(queue_.begin(), queue_.end(), [](const Entry& e) {
            return e.cmd.Code == tcPoll || e.cmd.Code == tcIdle;
        });
        queue_.erase(it != queue_.end() ? it : queue_.begin());
    }
    queue_.push_back(Entry{QueuedCommand{code, text}, isSetpoint});
    changes_.fetch_add(1);
    g.unlock();
    Changed();
}

QueuedCommand CommandMailbox::Take() {
    std::lock_guard<std::mutex> g(lock_);
    if (queue_.empty()) return QueuedCommand{ManualMeasure.load() ? tcIdle : tcPoll, {}};
    QueuedCommand c = std::move(queue_.front().cmd);
    queue_.pop_front();
    return c;
}

void CommandMailbox::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    queue_.clear();
}

std::size_t CommandMailbox::Size() const {
    std::lock_guard<std::mutex> g(lock_);
    return queue_.size();
}

// The counter is handed to the kernel as a plain 32-bit word.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

void CommandMailbox::WaitForCommand(int timeoutMs) {
    std::uint32_t seen = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!queue_.empty()) return;
        // Counted under the lock: a command queued after this is seen either
        // as a change of the counter or by the wake that follows it.
        sleepers_.fetch_add(1);
        seen = changes_.load();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) break;
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec relative{static_cast<time_t>(s.count()),
                          static_cast<long>(std::chrono::nanoseconds(left - s).count())};
        // Returns at once when the counter is no longer what was seen.
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&changes_), FUTEX_WAIT_PRIVATE, seen, &relative,
                  nullptr, 0);
        if (changes_.load() != seen) break;
    }
    sleepers_.fetch_sub(1);
}

void CommandMailbox::Wake() {
    changes_.fetch_add(1);
    Changed();
}

void CommandMailbox::Changed() {
    if (sleepers_.load() > 0)
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&changes_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
                  nullptr, 0);
}

CommandMailbox& Mailbox() {
    static CommandMailbox* m = new CommandMailbox;
    return *m;
}

void LogLineQueue::Push(std::string line) {
    std::lock_guard<std::mutex> g(lock_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> LogLineQueue::TakeAll() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

LogLineQueue& LogBuffer() {
    static LogLineQueue* q = new LogLineQueue;
    return *q;
}

// ---------------------------------------------------------------- chart history
ChartHistoryBuffer::ChartHistoryBuffer() : ring_(ChartHistorySize) {}

void ChartHistoryBuffer::Append(const TChartSample& s) {
    std::lock_guard<std::mutex> g(lock_);
    head_ = (head_ + ring_.size() - 1) % ring_.size();
    ring_[head_] = s;
    ++count_;
}

void ChartHistoryBuffer::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    std::fill(ring_.begin(), ring_.end(), TChartSample{});
    head_ = 0;
    count_ = 0;
}

std::int64_t ChartHistoryBuffer::SampleCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return count_;
}

TChartSample ChartHistoryBuffer::At(int index) const {
    std::lock_guard<std::mutex> g(lock_);
    if (index < 0 || index >= static_cast<int>(ring_.size())) return {};
    return ring_[(head_ + static_cast<std::size_t>(index)) % ring_.size()];
}

ChartHistoryBuffer& ChartHistory() {
    static ChartHistoryBuffer* h = new ChartHistoryBuffer;
    return *h;
}

double NowDateTime() {
    // The C library's local time: Qt's looks the zone file up again at every
    // call, and this runs at every poll. A change of the system's time zone
    // is still seen, within a minute.
    static std::atomic<std::int64_t> nextZoneCheck{0};
    const std::int64_t tick = TickMs();
    if (tick >= nextZoneCheck.load(std::memory_order_relaxed)) {
        nextZoneCheck.store(tick + 60000, std::memory_order_relaxed);
        tzset();
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    // Local wall-clock days: whole days from the date, the fraction from the time of day.
    using namespace std::chrono;
    const sys_days date{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                        day{static_cast<unsigned>(local.tm_mday)}};
    const sys_days epoch{year{1899} / December / day{30}};
    const long msOfDay = ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 1000L + now.tv_nsec / 1000000;
    return static_cast<double>((date - epoch).count()) + static_cast<double>(msOfDay) / 86400000.0;
}

std::int64_t TickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void InitSharedState() {
    FrontHandle = 0;
    CommHandle = 0;
    FilterAlpha = 0.03;
    FilterBeta = 1.0 - 0.03;
    CurrentFilter = false;
    ProgramStartTime = NowDateTime();
    GraphAddEvery = 10;
}
