#include "ImageFile.h"

#include <algorithm>
#include <atomic>

#include <QFileInfo>
#include <QImageReader>

namespace hollow {
namespace {

QImage DecodeImageFile(const QString& file) {
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

std::atomic<ImageFilesAhead*> filesAhead{nullptr};

}  // namespace

QImage ReadImageFile(const QString& file) {
    if (ImageFilesAhead* ahead = filesAhead.load()) {
        if (std::optional<QImage> image = ahead->Take(file)) {
            return std::move(*image);
        }
    }
    return DecodeImageFile(file);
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
        QImage image = DecodeImageFile(entry.file);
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
        return DecodeImageFile(file);
    }
    decoded_.wait(lock, [&] { return entry->state == State::Decoded; });
    entry->state = State::Taken;
    return std::move(entry->image);
}

}  // namespace hollow
