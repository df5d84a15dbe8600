#include "RenderSettings.h"

#include <libopenmpt/libopenmpt.hpp>

namespace hollow {

void ApplyPlayerSettings(openmpt::module& module) {
    module.select_subsong(0);
    module.set_repeat_count(0);
    module.ctl_set_text("play.at_end", "stop");
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);
    module.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 100);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, -1);
}

}  // namespace hollow
