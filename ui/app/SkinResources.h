#pragma once

namespace hollow {

// Makes the skin, its mask and the program's icon available under ":/skin/". They live in a
// static library, whose resources are only linked in when something asks for them.
void LoadSkinResources();

}  // namespace hollow
