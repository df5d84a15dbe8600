/*
 * Shows a widget's picture by copying its changed pixels into one of three shared-memory buffers
 * and committing that buffer to the widget's Wayland surface. For refuses at the start when there
 * is no display, no wl_shm, no shared memory or an empty widget; from then on Put does the work
 * and makes the buffers anew when the picture's size changes. Two kinds of record steer it: each
 * buffer's stale area says what to copy, the writer's unshown area what to report as damage. Put
 * only queues its requests, so a Flush has to follow it.
 */
#include "WaylandSurfaceWriter.h"

#include <fcntl.h>
#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstring>

#include "WaylandGlobals.h"

// The compositor's shared-memory global, bound on Qt's connection with an event queue of our
// own: the buffers' release events then wait for us, on the UI thread, instead of going
// through Qt's dispatch. Shared by all writers; released with the last of them, while Qt's
// connection is still open.
class WaylandSurfaceWriter::Connection {
  public:
    static std::shared_ptr<Connection> Get() {
        static std::weak_ptr<Connection> shared;
        if (auto existing = shared.lock()) {
            return existing;
        }
        wl_display* display = hollow::QtWaylandDisplay();
        if (display == nullptr) {
            return nullptr;
        }
        auto made = std::shared_ptr<Connection>(new Connection(display));
        // Dropping the half-made connection here runs its destructor, and nothing is remembered:
        // the next call tries again.
        if (made->shm_ == nullptr) {
            return nullptr;
        }
        shared = made;
        return made;
    }

    ~Connection() {
        if (shm_ != nullptr) {
            wl_shm_destroy(shm_);
        }
        // Last, because the wl_shm proxy must not outlive the queue its events go to.
        wl_event_queue_destroy(queue_);
    }

    wl_display* display() const { return display_; }
    wl_shm* shm() const { return shm_; }
    wl_event_queue* queue() const { return queue_; }

  private:
    explicit Connection(wl_display* display)
        : display_(display), queue_(wl_display_create_queue(display)) {
        // Get looks at shm_ as soon as the constructor is done, so the callback has to have run
        // before this call returns.
        hollow::ListWaylandGlobals(
            display, queue_,
            [this](wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t /*version*/) {
                if (shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
                    shm_ = static_cast<wl_shm*>(
                        wl_registry_bind(registry, name, &wl_shm_interface, 1));
                }
            });
    }

    wl_display* display_;  // Qt's
    wl_event_queue* queue_;
    wl_shm* shm_ = nullptr;
};

namespace {

// Runs only while Put dispatches the queue. The pointer is to an element of the writer's array,
// which stays in place as long as the wl_buffer exists.
void OnRelease(void* data, wl_buffer* /*buffer*/) {
    static_cast<WaylandSurfaceWriter::Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener{OnRelease};

// The connection holding writes not yet sent (at most one: the application's).
wl_display* unflushed = nullptr;

}  // namespace

std::unique_ptr<WaylandSurfaceWriter> WaylandSurfaceWriter::For(QWidget& widget) {
    std::shared_ptr<Connection> connection = Connection::Get();
    if (connection == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WaylandSurfaceWriter> writer(new WaylandSurfaceWriter(connection, widget));
    // Trying the buffers now finds a lack of shared memory while the caller can still choose
    // another path.
    if (!writer->EnsureBuffers(widget.size())) {
        return nullptr;
    }
    return writer;
}

WaylandSurfaceWriter::WaylandSurfaceWriter(std::shared_ptr<Connection> connection,
                                           const QWidget& widget)
    : connection_(std::move(connection)), widget_(widget) {}

WaylandSurfaceWriter::~WaylandSurfaceWriter() {
    ReleaseBuffers();
}

void WaylandSurfaceWriter::ReleaseBuffers() {
    for (Buffer& b : buffers_) {
        if (b.buffer != nullptr) {
            wl_buffer_destroy(b.buffer);
        }
        // Clears busy too: a destroyed buffer gets no release event, and a flag left set would
        // block its slot for good.
        b = Buffer{};
    }
    if (memory_ != nullptr) {
        munmap(memory_, memoryBytes_);
        memory_ = nullptr;
    }
    size_ = QSize();
}

bool WaylandSurfaceWriter::EnsureBuffers(QSize size) {
    if (size == size_) {
        return true;
    }
    ReleaseBuffers();
    if (size.isEmpty()) {
        return false;
    }
    // For a 100 x 20 picture the stride is 400 bytes and a buffer 8000; the one mapping is 24000
    // bytes long, with the buffers at 0, 8000 and 16000.
    const int stride = size.width() * 4;
    const size_t bufferBytes = size_t(stride) * size_t(size.height());
    const size_t bytes = bufferBytes * buffers_.size();
    const int fd = memfd_create("hollow-meter", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A new memfd is empty: without ftruncate the mapping would have no pages behind it and the
    // first write would fault. Both failures end as MAP_FAILED.
    void* memory = ftruncate(fd, off_t(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    memory_ = memory;
    memoryBytes_ = bytes;
    wl_shm_pool* pool = wl_shm_create_pool(connection_->shm(), fd, int(bytes));
    close(fd);  // the pool holds its own reference
    // Objects inherit the queue of the one that creates them, so this comes before the buffers are
    // made.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(pool), connection_->queue());
    for (size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& b = buffers_[i];
        b.buffer = wl_shm_pool_create_buffer(pool, int(bufferBytes * i), size.width(),
                                             size.height(), stride, WL_SHM_FORMAT_XRGB8888);
        b.bits = static_cast<uchar*>(memory_) + bufferBytes * i;
        b.stale = QRect(QPoint(0, 0), size);
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    }
    wl_shm_pool_destroy(pool);
    // Set only once all has worked: after a failure size_ stays invalid, and the next picture
    // tries again.
    size_ = size;
    unshown_ = QRect(QPoint(0, 0), size);
    return true;
}

void WaylandSurfaceWriter::Put(const QImage& picture, const QRect& area) {
    // Noted before anything can return, so a picture that is not shown still leaves its area to a
    // later one. Uniting QRects gives their bounding box: if columns 0-9 went out in the first
    // buffer and 20-29 change while it is busy, the second buffer copies 0-29, and the first is
    // left stale in 20-29.
    const QRect changed = area & QRect(QPoint(0, 0), picture.size());
    unshown_ |= changed;
    for (Buffer& b : buffers_) {
        b.stale |= changed;
    }
    QWindow* window = widget_.windowHandle();
    auto* surface = window != nullptr
                        ? static_cast<wl_surface*>(
                              QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
                                  "surface", window))
                        : nullptr;
    // Rows are copied byte for byte, hence the one format. EnsureBuffers stands last so that no
    // memory is taken while there is no surface.
    if (surface == nullptr || picture.format() != QImage::Format_RGB32 ||
        !EnsureBuffers(picture.size())) {
        return;
    }
    // Releases the compositor sent since the last write.
    wl_display_dispatch_queue_pending(connection_->display(), connection_->queue());
    Buffer* free = nullptr;
    for (Buffer& b : buffers_) {
        if (!b.busy) {
            free = &b;
            break;
        }
    }
    if (free == nullptr) {
        return;  // the next write shows this one's area too
    }
    // A free buffer holds some older picture: only what changed since it was last written goes
    // in (clipped: areas noted while the picture had another size may reach past the buffer).
    const QRect copy = free->stale & QRect(QPoint(0, 0), size_);
    const auto rowBytes = size_t(copy.width()) * 4;
    const auto stride = size_t(size_.width()) * 4;
    // An empty rectangle has its bottom above its top, so nothing is copied.
    for (int y = copy.top(); y <= copy.bottom(); ++y) {
        std::memcpy(free->bits + stride * size_t(y) + size_t(copy.left()) * 4,
                    picture.constScanLine(y) + size_t(copy.left()) * 4, rowBytes);
    }
    free->stale = QRect();
    wl_surface_attach(surface, free->buffer, 0, 0);
    // The damage is what changed since the last commit, whichever buffer that used; it can be
    // smaller than the area just copied.
    wl_surface_damage_buffer(surface, unshown_.x(), unshown_.y(), unshown_.width(),
                             unshown_.height());
    wl_surface_commit(surface);
    free->busy = true;
    unshown_ = QRect();
    unflushed = connection_->display();
}

void WaylandSurfaceWriter::Flush() {
    if (unflushed != nullptr) {
        wl_display_flush(unflushed);
        unflushed = nullptr;
    }
}
