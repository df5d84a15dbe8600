#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "ReadmeLines.h"

namespace hollow {

// A failure while reading the readme. what() is the message for the error box, without a full
// stop (the box adds it); errorNumber() is the system's errno behind it.
class ReadmeReadError : public std::runtime_error {
  public:
    explicit ReadmeReadError(int errorNumber);
    int errorNumber() const { return errorNumber_; }

  private:
    int errorNumber_;
};

// The message shown for a system error number: "File not found", "Invalid filename",
// "Too many open files", "File access denied" or "I/O error <n>".
std::string ReadmeErrorMessage(int errorNumber);

// The most of the readme the Info window's text box holds, 32 KiB, about what a text box takes
// from its user by default: the reading stops there, as if the file ended, so that any file (a
// device, a pipe, gigabytes of anything) is read in bounded time and memory. Real release notes
// are a few kilobytes. The box lays a line out whole whenever it shows it, and its slowest text
// (one line with no place to break it) costs time growing with the square of the line's length:
// at this size some 30 ms of processor time, at twice it already about 0.1 s.
constexpr std::size_t kReadmeTextLimit = std::size_t{32} << 10;

// Opens the named file read-only (a relative name is resolved against the working directory),
// hands its lines to the sink as they are read and closes it. Only the first kReadmeTextLimit
// bytes count; the line they end in is handed over as it stands. The file is never written. On a
// failure the reading stops there: the lines already handed over stay with the caller, and
// ReadmeReadError is thrown.
void ReadReadmeFile(const std::string& name, const ReadmeLineSink& sink);

// The same over a descriptor that is already open (the caller keeps and closes it), reading at
// most `limit` bytes.
void ReadReadmeDescriptor(int fd, const ReadmeLineSink& sink, std::size_t limit = kReadmeTextLimit);

}  // namespace hollow
