#pragma once

namespace hollow {

// Makes the program's own controls readable and workable by assistive technology (a screen
// reader): the skin's labels, the song list, the meters, the slider, the link and the cover
// picture each report a name, a role, their states and, where they have one, a value and an
// action. Stock Qt widgets keep Qt's own interfaces. Nothing of this runs until an assistive
// technology asks; call once, after the application object exists.
void InstallAccessibleFactory();

}  // namespace hollow
