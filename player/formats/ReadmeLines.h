#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hollow {

// Receives each finished line of the readme, bytes as they stand in the file.
using ReadmeLineSink = std::function<void(std::string_view line)>;

// Splits the readme text into lines as its bytes arrive, so that a read failure part-way through
// the file keeps every line finished before it. A line ends at CR, which takes one directly
// following LF with it; a lone LF is an ordinary byte. The text ends at the end of the input or
// at the first Ctrl-Z, whatever follows (a SAUCE record, say) is never seen. An empty text is one
// empty line.
class ReadmeLineSplitter {
  public:
    explicit ReadmeLineSplitter(ReadmeLineSink sink) : sink_(std::move(sink)) {}

    // Takes the next bytes of the file; lines are handed to the sink once their end has been
    // passed (after the CR and, when one follows, its LF).
    void Feed(std::string_view bytes);
    // The end of the file: hands over what is left.
    void Finish();
    // True once a Ctrl-Z has been met: more input would be ignored, so the caller may stop reading.
    bool TextEnded() const { return textEnded_; }

  private:
    void Deliver();

    ReadmeLineSink sink_;
    std::string line_;
    bool awaitingLf_ = false;  // a CR ended line_; it goes out once the next byte is known
    bool lineOpen_ = true;     // bytes since the last line end belong to a line still to deliver
    bool textEnded_ = false;
};

// The whole text at once.
std::vector<std::string> SplitReadmeLines(std::string_view bytes);

}  // namespace hollow
