#include "MprisWindowFactory.h"

#include <functional>
#include <memory>
#include <optional>

#include "AlbumName.h"
#include "CoverCache.h"
#include "Unit1.h"
#include "Unit3.h"

namespace hollow {

TForm1* MprisWindowFactory::CreateForm1(SoundLibrary& sound) {
    TForm1* window = WindowFactory::CreateForm1(sound);
    // The cover is copied out for the desktop once, when the first song is told.
    auto coverUrl = std::make_shared<std::optional<QString>>();
    AlbumDetails details{[coverUrl] {
        if (!coverUrl->has_value()) {
            *coverUrl = CachedCoverUrl(QStringLiteral(":/cover.jpg"), PlayerCacheFolder());
        }
        return **coverUrl;
    }};
    desktop_.WindowCreated(*window, window->Controller(), sound, std::move(details));
    return window;
}

TForm3* MprisWindowFactory::CreateForm3() {
    TForm3* window = WindowFactory::CreateForm3();
    // readme.nfo is read once, by the Info window; the album's name is taken from the text as
    // read, so the window's text box, built only when the window is opened, is not built for it.
    QObject::connect(window, &TForm3::ReadmeRead, window, [this](const QString& readme) {
        desktop_.AlbumNameRead(AlbumNameFromReadme(readme));
    });
    return window;
}

}  // namespace hollow
