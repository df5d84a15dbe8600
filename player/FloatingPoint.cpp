#include "FloatingPoint.h"

#include <cfenv>

namespace hollow {

// Nothing here changes the state a process starts in; each line undoes a change that a library
// loaded into the process (a sound driver, a plug-in of the desktop's audio stack) may have made
// before the sound library starts the audio thread, which inherits the state and does the mixing.
void UseDefaultFloatingPointState() {
#if defined(__i386__) || defined(__x86_64__)
    // x87 control word: all six exceptions masked, 64-bit precision, round to nearest. It is the
    // kernel's initial 0x037F but for a reserved bit and the long-ignored infinity bit. The x87
    // unit computes long double everywhere, x87 code inside libraries, and all float and double
    // arithmetic of a 32-bit x86 build; its precision decides the last bits of those results.
    // fesetround and fedisableexcept below set rounding and masks on the x87 unit and on SSE
    // alike, but leave the precision alone, hence this one write.
    const unsigned short controlWord = 0x133F;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
    // The meters round with nearbyint (the level word, SpectrumColumnValue), which follows the
    // current rounding mode: a level of exactly x.5 must go to the even neighbour every time.
    std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
    // Masked, an overflow or an invalid operation anywhere in the mix or the spectrum gives an
    // infinity or a NaN, which the meters read as 0 or as their top (LevelMeter,
    // SpectrumColumnValue); unmasked, it would end the program with SIGFPE on the audio thread.
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace hollow
