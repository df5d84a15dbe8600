#include "FloatingPoint.h"

#include <cfenv>

namespace hollow {

void UseDefaultFloatingPointState() {
#if defined(__i386__) || defined(__x86_64__)
    // x87 control word: all six exceptions masked, 64-bit precision, round to nearest.
    const unsigned short controlWord = 0x133F;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
    std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace hollow
