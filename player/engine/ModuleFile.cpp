#include "ModuleFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <istream>
#include <mutex>
#include <ostream>
#include <set>
#include <streambuf>
#include <vector>

#include "RenderSettings.h"

namespace hollow {
namespace {

// libopenmpt reports loader warnings to a stream; the player has nowhere to show them.
std::ostream& SilentLog() {
    static std::ostream silent(nullptr);
    return silent;
}

void AnnounceOversized(const std::string& fileName, std::int64_t size) {
    static std::mutex guard;
    static std::set<std::string> announced;
    const std::lock_guard<std::mutex> lock(guard);
    if (announced.insert(fileName).second) {
        std::fprintf(
            stderr, "%s: %s skipped: %lld MiB is more than the %lld MiB a module may have\n",
            program_invocation_short_name, fileName.c_str(), static_cast<long long>(size >> 20),
            static_cast<long long>(kLargestModuleBytes >> 20));
    }
}

// Closes the descriptor however the reading ends.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Opens a regular file of at most kLargestModuleBytes and tells its size. The size is checked on
// the open file, so the file that is read is the one that was measured.
bool OpenBoundedFile(const std::string& fileName, int* fd, std::int64_t* size,
                     std::string* reason) {
    // Non-blocking, so that opening a FIFO without a writer cannot hang; it is refused below.
    *fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (*fd < 0) {
        *reason = errno == ENOENT ? "no such file" : "cannot open";
        return false;
    }
    struct stat info {};
    if (::fstat(*fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *reason = "not a regular file";
        return false;
    }
    if (info.st_size > kLargestModuleBytes) {
        AnnounceOversized(fileName, info.st_size);
        *reason = "too large for a module";
        return false;
    }
    if (info.st_size == 0) {
        *reason = "empty file";
        return false;
    }
    *size = info.st_size;
    return true;
}

// The open file as a seekable stream that reads through a small window and never past the size
// that was measured, even if the file grows meanwhile. libopenmpt reads a module once, piece by
// piece, so the file's bytes are never all in memory beside the module being built from them.
class BoundedFileBuffer : public std::streambuf {
  public:
    BoundedFileBuffer(int fd, std::int64_t size) : fd_(fd), size_(size), window_(kWindowBytes) {}
    // A read failed (not the end of the file).
    bool Failed() const { return failed_; }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        const std::int64_t at = end_;
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(window_.size()), size_ - at));
        ssize_t got = 0;
        do {
            got = want == 0 ? 0 : ::pread(fd_, window_.data(), want, at);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            failed_ = failed_ || got < 0;
            return traits_type::eof();  // the end, or a file that shrank since it was measured
        }
        start_ = at;
        end_ = at + got;
        setg(window_.data(), window_.data(), window_.data() + got);
        return traits_type::to_int_type(window_[0]);
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override {
        const std::int64_t here = end_ - (egptr() - gptr());
        const std::int64_t base = from == std::ios_base::beg   ? 0
                                  : from == std::ios_base::cur ? here
                                                               : size_;
        const std::int64_t target = base + offset;
        if ((which & std::ios_base::in) == 0 || target < 0 || target > size_) {
            return pos_type(off_type(-1));
        }
        if (eback() != nullptr && target >= start_ && target <= end_) {
            setg(eback(), eback() + (target - start_), egptr());  // within the window
        } else {
            setg(window_.data(), window_.data(), window_.data());
            start_ = end_ = target;
        }
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

  private:
    static constexpr std::size_t kWindowBytes = 16 * 1024;

    int fd_;
    std::int64_t size_;
    std::vector<char> window_;
    std::int64_t start_ = 0;  // file offsets of the window's first byte and one past its last
    std::int64_t end_ = 0;
    bool failed_ = false;
};

// Builds a module with `make` and applies the player's settings; answers null and why on failure.
template <typename Make>
std::unique_ptr<openmpt::module> Build(Make make, std::string* reason) {
    try {
        auto module = make();
        ApplyPlayerSettings(*module);
        return module;
    } catch (const std::exception& error) {
        *reason = error.what();
    } catch (...) {
        *reason = "unknown failure";
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<openmpt::module> LoadModuleBytes(const void* bytes, std::size_t size,
                                                 std::string* reason) {
    return Build([&] { return std::make_unique<openmpt::module>(bytes, size, SilentLog()); },
                 reason);
}

std::unique_ptr<openmpt::module> LoadModuleFile(const std::string& fileName, std::string* reason) {
    int fd = -1;
    std::int64_t size = 0;
    const bool opened = OpenBoundedFile(fileName, &fd, &size, reason);
    const Descriptor file(fd);
    if (!opened) {
        return nullptr;
    }
    BoundedFileBuffer buffer(file.get(), size);
    std::istream stream(&buffer);
    auto module =
        Build([&] { return std::make_unique<openmpt::module>(stream, SilentLog()); }, reason);
    if (buffer.Failed()) {
        *reason = "read error";
        return nullptr;
    }
    return module;
}

}  // namespace hollow
