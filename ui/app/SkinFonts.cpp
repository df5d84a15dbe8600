#include "SkinFonts.h"

#include <QFont>
#include <QStringList>

namespace hollow {

void RegisterSkinFonts() {
    if (!QFont::substitutes(kSkinFontFamily).contains(kSkinFontStandIn)) {
        QFont::insertSubstitution(kSkinFontFamily, kSkinFontStandIn);
    }
}

}  // namespace hollow
