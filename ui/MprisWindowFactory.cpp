#include "MprisWindowFactory.h"

#include <functional>
#include <memory>
#include <optional>

#include "AlbumName.h"
#include "CoverCache.h"
#include "Forms.h"
#include "Unit3.h"

namespace hollow {
namespace {

// The album's name from the readme text the Info window read at start-up; readme.nfo is read
// once, by that window, and never again. Found once, from the text as read: the Info window's
// text box is not built for it. The window exists only once it has read the file (no event is
// handled between its making and its reading), so an answer before that is not kept.
std::function<QString()> AlbumNameShownByInfo() {
    auto name = std::make_shared<std::optional<QString>>();
    return [name] {
        if (!name->has_value() && Form3 != nullptr) {
            *name = AlbumNameFromReadme(Form3->ReadmeText());
        }
        return name->value_or(QString());
    };
}

}  // namespace

TForm1* MprisWindowFactory::CreateForm1(SoundLibrary& sound) {
    TForm1* window = WindowFactory::CreateForm1(sound);
    // The cover is copied out for the desktop once, when the first song is told.
    auto coverUrl = std::make_shared<std::optional<QString>>();
    AlbumDetails details{AlbumNameShownByInfo(), [coverUrl] {
                             if (!coverUrl->has_value()) {
                                 *coverUrl = CachedCoverUrl(QStringLiteral(":/cover.jpg"),
                                                            PlayerCacheFolder());
                             }
                             return **coverUrl;
                         }};
    desktop_.WindowCreated(*window, sound, std::move(details));
    return window;
}

}  // namespace hollow
