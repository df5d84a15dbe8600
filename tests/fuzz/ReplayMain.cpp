// Runs a fuzz target's entry point once on every file named, or found in the folders named:
// the seeds and the inputs that once made it fail, replayed in every ordinary build.
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr rlim_t kMemoryBound = rlim_t{4} << 30;

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& place) {
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(place)) {
        for (const auto& entry : std::filesystem::directory_iterator(place)) {
            if (entry.is_regular_file() && entry.path().filename() != "README") {
                inputs.push_back(entry.path());
            }
        }
    } else if (std::filesystem::is_regular_file(place)) {
        inputs.push_back(place);
    }
    return inputs;
}

// An input that makes the code under test take gigabytes must fail here, not take the machine
// down with it. AddressSanitizer reserves terabytes of address space for itself, so under it the
// test's ASAN_OPTIONS set the bound instead.
void BoundMemory() {
#if defined(__SANITIZE_ADDRESS__)
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer)
    const rlimit limit{kMemoryBound, kMemoryBound};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
#else
    const rlimit limit{kMemoryBound, kMemoryBound};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    BoundMemory();
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& input : InputsIn(argv[i])) {
            std::ifstream file(input, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
            std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    // Nothing found means a wrong path, not a pass.
    return replayed > 0 ? 0 : 1;
}
