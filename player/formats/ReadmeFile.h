#pragma once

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

// Opens the named file read-only (a relative name is resolved against the working directory),
// hands its lines to the sink as they are read and closes it. The file is never written. On a
// failure the reading stops there: the lines already handed over stay with the caller, and
// ReadmeReadError is thrown.
void ReadReadmeFile(const std::string& name, const ReadmeLineSink& sink);

// The same over a descriptor that is already open (the caller keeps and closes it).
void ReadReadmeDescriptor(int fd, const ReadmeLineSink& sink);

}  // namespace hollow
