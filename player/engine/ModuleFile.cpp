#include "ModuleFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cstdio>
#include <exception>
#include <mutex>
#include <ostream>
#include <set>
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

// Reads a regular file of at most kLargestModuleBytes. The size is checked on the open file, so
// the file that is read is the one that was measured, and reading stops at the limit even if the
// file grows meanwhile.
bool ReadBoundedFile(const std::string& fileName, std::vector<std::byte>* bytes,
                     std::string* reason) {
    // Non-blocking, so that opening a FIFO without a writer cannot hang; it is refused below.
    const Descriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        *reason = errno == ENOENT ? "no such file" : "cannot open";
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *reason = "not a regular file";
        return false;
    }
    if (info.st_size > kLargestModuleBytes) {
        AnnounceOversized(fileName, info.st_size);
        *reason = "too large for a module";
        return false;
    }
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes->size()) {
        const ssize_t n = ::read(file.get(), bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *reason = "read error";
            return false;
        }
        if (n == 0) {
            break;  // shrank since it was measured
        }
        got += static_cast<std::size_t>(n);
    }
    bytes->resize(got);
    if (bytes->empty()) {
        *reason = "empty file";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<openmpt::module> LoadModuleBytes(const void* bytes, std::size_t size,
                                                 std::string* reason) {
    try {
        auto module = std::make_unique<openmpt::module>(bytes, size, SilentLog());
        ApplyPlayerSettings(*module);
        return module;
    } catch (const std::exception& error) {
        *reason = error.what();
    } catch (...) {
        *reason = "unknown failure";
    }
    return nullptr;
}

std::unique_ptr<openmpt::module> LoadModuleFile(const std::string& fileName, std::string* reason) {
    try {
        std::vector<std::byte> bytes;
        if (!ReadBoundedFile(fileName, &bytes, reason)) {
            return nullptr;
        }
        return LoadModuleBytes(bytes.data(), bytes.size(), reason);
    } catch (const std::exception& error) {
        *reason = error.what();  // no memory for the bytes
    } catch (...) {
        *reason = "unknown failure";
    }
    return nullptr;
}

}  // namespace hollow
