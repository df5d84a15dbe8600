#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QImage>
#include <QString>
#include <QStringList>

namespace hollow {

// Reads a picture as the format its file name ends in ("skin.bmp" as BMP), and as that alone; a
// null image when it is not one. A reader left to guess asks every image plugin Qt has, and so
// loads them all (with the libraries behind them) for pictures Qt reads by itself. A picture
// stored uncompressed among the program's resources gives the pages it was read from back once
// it is decoded.
QImage ReadImageFile(const QString& file);

// The picture of `file` as ReadImageFile reads it: taken from the pictures an ImageFilesAhead
// decodes (waiting while it decodes that very one), or read now when it is not one of them or has
// been taken already.
QImage TakeImageFile(const QString& file);

// Decodes pictures, in the order given, on a thread of its own while the program goes on building
// its windows, for TakeImageFile to hand out. A picture whose turn has not come when it is taken
// is read by the taker itself, so each file is still decoded once and read exactly as
// ReadImageFile reads it. One at a time.
class ImageFilesAhead {
  public:
    explicit ImageFilesAhead(const QStringList& files);
    ~ImageFilesAhead();
    ImageFilesAhead(const ImageFilesAhead&) = delete;
    ImageFilesAhead& operator=(const ImageFilesAhead&) = delete;

    // The picture of `file` if it is one of those given and has not been taken yet.
    std::optional<QImage> Take(const QString& file);

  private:
    enum class State { Waiting, Decoding, Decoded, Taken };
    struct Entry {
        QString file;
        State state = State::Waiting;
        QImage image;
    };

    void Run();

    std::mutex mutex_;
    std::condition_variable decoded_;
    std::vector<Entry> entries_;  // never resized once the thread runs
    bool ending_ = false;
    std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace hollow
