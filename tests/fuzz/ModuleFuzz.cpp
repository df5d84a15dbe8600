// The engine's use of libopenmpt on any bytes: loading with the player's settings, the queries it
// makes, a few periods rendered through the mixer and read by the meters, a restart, and the
// free. libopenmpt's own parsers are fuzzed where it is made.
#include <libopenmpt/libopenmpt.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "HeardMeters.h"
#include "ModuleFile.h"
#include "MusicMixer.h"
#include "OutputRate.h"
#include "Spectrum256.h"

namespace {

constexpr int kPeriod = 1024;
constexpr int kPeriods = 4;

void RenderPeriods(hollow::MusicMixer& mixer, int periods) {
    static std::array<float, kPeriod * 2> buffer;
    for (int i = 0; i < periods; ++i) {
        mixer.Render(buffer.data(), kPeriod);
    }
}

void ReadMeters(const hollow::MusicMixer& mixer) {
    static const hollow::Spectrum256 spectrum;
    std::array<float, 256> bins{};
    const std::int64_t heard = mixer.Ring().Written();
    const std::uint32_t level = hollow::HeardLevel(mixer.Ring(), heard);
    (void)level;
    hollow::HeardSpectrum(mixer.Ring(), heard, spectrum, bins.data());
    std::uint16_t order = 0;
    FUZZ_CHECK(heard == 0 || mixer.Ring().OrderAt(heard - 1, &order));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reason;
    const auto module = hollow::LoadModuleBytes(data, size, &reason);
    if (!module) {
        FUZZ_CHECK(!reason.empty());
        return 0;
    }
    FUZZ_CHECK(module->get_num_orders() >= 0);
    hollow::Voice voice;
    voice.module = module.get();
    hollow::MusicMixer mixer(hollow::kOutputRate);
    mixer.Start(&voice);
    RenderPeriods(mixer, kPeriods);
    ReadMeters(mixer);
    FUZZ_CHECK(voice.lastOrder.load() >= 0);

    // Played again from the start, as a click on the title that plays does.
    mixer.Stop(&voice);
    RenderPeriods(mixer, 1);
    FUZZ_CHECK(mixer.Silent() && !mixer.Uses(&voice));
    module->set_position_order_row(0, 0);
    voice.Rewind();
    mixer.Start(&voice);
    RenderPeriods(mixer, 1);
    ReadMeters(mixer);

    mixer.StopAll();
    RenderPeriods(mixer, 1);
    FUZZ_CHECK(!mixer.Uses(&voice));
    return 0;
}
