#include "ReadmeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace hollow {

std::string ReadmeErrorMessage(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return "File not found";
        // The name cannot lead to a file at all: a folder on the way is a file, or the path
        // is too long or loops.
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        // A folder named like the file can be opened but not read: to the user it is a file
        // they may not read.
        case EACCES:
        case EPERM:
        case EISDIR:
            return "File access denied";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "I/O error %d", errorNumber);
            return text;
        }
    }
}

ReadmeReadError::ReadmeReadError(int errorNumber)
    : std::runtime_error(ReadmeErrorMessage(errorNumber)), errorNumber_(errorNumber) {}

void ReadReadmeDescriptor(int fd, const ReadmeLineSink& sink, std::size_t limit) {
    ReadmeLineSplitter splitter(sink);
    char buffer[4096];
    std::size_t left = limit;
    while (!splitter.TextEnded()) {
        if (left == 0) {
            splitter.Finish();
            break;
        }
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, left));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ReadmeReadError(errno);
        }
        if (got == 0) {
            splitter.Finish();
            break;
        }
        left -= static_cast<std::size_t>(got);
        splitter.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

void ReadReadmeFile(const std::string& name, const ReadmeLineSink& sink) {
    // Non-blocking so that a pipe of that name cannot hold up start-up waiting for a writer;
    // for ordinary files the flag changes nothing.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        throw ReadmeReadError(errno);
    }
    try {
        ReadReadmeDescriptor(fd, sink);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && errno != EINTR) {
        throw ReadmeReadError(errno);
    }
}

}  // namespace hollow
