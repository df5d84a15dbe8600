#include "MprisWindowFactory.h"

#include <memory>
#include <optional>

#include <QPlainTextEdit>

#include "AlbumName.h"
#include "CoverCache.h"
#include "Forms.h"
#include "Unit3.h"

namespace hollow {
namespace {

// The album's name from the readme text the Info window read at start-up; readme.nfo is read
// once, by that window, and never again.
QString AlbumNameShownByInfo() {
    return Form3 != nullptr ? AlbumNameFromReadme(Form3->Memo1()->toPlainText()) : QString();
}

}  // namespace

TForm1* MprisWindowFactory::CreateForm1(SoundLibrary& sound) {
    TForm1* window = WindowFactory::CreateForm1(sound);
    // The cover is copied out for the desktop once, when the first song is told.
    auto coverUrl = std::make_shared<std::optional<QString>>();
    AlbumDetails details{&AlbumNameShownByInfo, [coverUrl] {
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
