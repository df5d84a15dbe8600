#include "ReadmeLines.h"

namespace hollow {

namespace {
constexpr char kCr = '\x0D';
constexpr char kLf = '\x0A';
constexpr char kCtrlZ = '\x1A';
}  // namespace

void ReadmeLineSplitter::Deliver() {
    sink_(line_);
    line_.clear();
    awaitingLf_ = false;
}

void ReadmeLineSplitter::Feed(std::string_view bytes) {
    if (textEnded_) {
        return;
    }
    const auto ctrlZ = bytes.find(kCtrlZ);
    for (char byte : bytes.substr(0, ctrlZ)) {
        if (awaitingLf_) {
            Deliver();
            lineOpen_ = false;  // a text that stops right after a line end has no empty last line
            if (byte == kLf) {
                continue;
            }
        }
        lineOpen_ = true;
        if (byte == kCr) {
            awaitingLf_ = true;
        } else {
            line_.push_back(byte);
        }
    }
    if (ctrlZ != std::string_view::npos) {
        textEnded_ = true;
        Finish();
    }
}

void ReadmeLineSplitter::Finish() {
    if (lineOpen_) {
        Deliver();
    }
    lineOpen_ = false;
}

std::vector<std::string> SplitReadmeLines(std::string_view bytes) {
    std::vector<std::string> lines;
    ReadmeLineSplitter splitter([&lines](std::string_view line) { lines.emplace_back(line); });
    splitter.Feed(bytes);
    splitter.Finish();
    return lines;
}

}  // namespace hollow
