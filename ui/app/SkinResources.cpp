#include "SkinResources.h"

#include <QtGlobal>

// Resource initialisers are plain global functions; they must be named outside any namespace.
static void InitSkinResources() {
    Q_INIT_RESOURCE(skin);
}

namespace hollow {

void LoadSkinResources() {
    static const bool loaded = (InitSkinResources(), true);
    (void)loaded;
}

}  // namespace hollow
