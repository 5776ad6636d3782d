#include "recorder/measurementwriter.h"

#include "recorder/measurementfile.h"

#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kWriterStackBytes = 4194304;

std::string ErrorText(const char* operation, int error, const std::string& path) {
    return std::string("Error in file operation ") + operation + ": " + std::strerror(error) + "\n" + path;
}

// Writes all of text; false with errno set when the file takes no more.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string AppendBatch(const MeasurementBatch& batch) {
    struct stat st {};
    const bool exists = ::stat(batch.path.c_str(), &st) == 0;  // a link counts as the file it points to
    const int fd = exists ? ::open(batch.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
                          : ::open(batch.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorText(exists ? "APPEND" : "ReWrite", errno, batch.path);

    struct stat opened {};
    const off_t sizeBefore = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) ? opened.st_size : 0;
    // A file left empty by an earlier failed first save still gets its header.
    const bool needsHeader = !exists || (S_ISREG(opened.st_mode) && opened.st_size == 0);
    std::string text = needsHeader ? batch.header : std::string();
    text += measurementfile::DataText(batch.records, batch.hasDmm);

    bool ok = WriteAll(fd, text);
    int error = errno;
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        error = errno;
    }
    if (!ok && S_ISREG(opened.st_mode)) {
        // No half-written batch: the records are written again, whole, later.
        (void)::ftruncate(fd, sizeBefore);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok ? std::string() : ErrorText("WRITE", error, batch.path);
}

TSaveLogTH::TSaveLogTH(std::vector<MeasurementBatch> batches, FailureReport report)
    : batches_(std::move(batches)), report_(std::move(report)) {
    for (const MeasurementBatch& b : batches_) recordCount_ += b.records.size();
    thread_.reset(QThread::create([this] { Execute(); }));
    thread_->setStackSize(kWriterStackBytes);
    thread_->start();
}

TSaveLogTH::~TSaveLogTH() { Join(); }

void TSaveLogTH::Join() {
    if (thread_) thread_->wait();
}

std::vector<MeasurementBatch> TSaveLogTH::TakeUnwritten() {
    if (Busy()) return {};
    return std::move(unwritten_);
}

void TSaveLogTH::Execute() {
    // Once a file failed, its later batches wait too, so its lines stay in order.
    std::set<std::string> failed;
    for (MeasurementBatch& batch : batches_) {
        if (!failed.count(batch.path)) {
            const std::string error = AppendBatch(batch);
            if (error.empty()) continue;
            failed.insert(batch.path);
            if (report_) report_(error);
        }
        unwritten_.push_back(std::move(batch));
    }
    batches_.clear();
    busy_.store(false, std::memory_order_release);
}
