#include "ImageFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <QFileInfo>
#include <QImageReader>
#include <QResource>

namespace hollow {
namespace {

// A picture stored uncompressed among the program's resources is read straight from the program
// file's mapping. Once it is decoded those pages are of no further use: handing them back keeps
// them out of the program's resident memory for the rest of the run (they are read from the file
// again, unchanged, should anything read the picture once more).
void ReleaseStoredPicture(const QString& file) {
    const QResource stored(file);
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(stored.data());
    // Whole pages of the picture only; a page it shares with other data stays.
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + static_cast<std::uintptr_t>(stored.size())) / page * page;
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    }
}

std::atomic<ImageFilesAhead*> filesAhead{nullptr};

}  // namespace

QImage ReadImageFile(const QString& file) {
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    ReleaseStoredPicture(file);
    return image;
}

QImage TakeImageFile(const QString& file) {
    if (ImageFilesAhead* ahead = filesAhead.load()) {
        if (std::optional<QImage> image = ahead->Take(file)) {
            return std::move(*image);
        }
    }
    return ReadImageFile(file);
}

ImageFilesAhead::ImageFilesAhead(const QStringList& files) {
    for (const QString& file : files) {
        entries_.push_back(Entry{file, State::Waiting, QImage()});
    }
    ImageFilesAhead* none = nullptr;
    if (!filesAhead.compare_exchange_strong(none, this)) {
        entries_.clear();  // another one is at work: this one decodes nothing
    }
    thread_ = std::thread([this] { Run(); });
}

ImageFilesAhead::~ImageFilesAhead() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    thread_.join();
    ImageFilesAhead* self = this;
    filesAhead.compare_exchange_strong(self, nullptr);
}

void ImageFilesAhead::Run() {
    std::unique_lock lock(mutex_);
    for (Entry& entry : entries_) {
        if (ending_) {
            return;
        }
        if (entry.state != State::Waiting) {
            continue;  // its reader came first and decodes it
        }
        entry.state = State::Decoding;
        lock.unlock();
        QImage image = ReadImageFile(entry.file);
        lock.lock();
        entry.image = std::move(image);
        entry.state = State::Decoded;
        decoded_.notify_all();
    }
}

std::optional<QImage> ImageFilesAhead::Take(const QString& file) {
    std::unique_lock lock(mutex_);
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.file == file && e.state != State::Taken;
    });
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    if (entry->state == State::Waiting) {
        entry->state = State::Taken;
        lock.unlock();
        return ReadImageFile(file);
    }
    decoded_.wait(lock, [&] { return entry->state == State::Decoded; });
    entry->state = State::Taken;
    return std::move(entry->image);
}

}  // namespace hollow
