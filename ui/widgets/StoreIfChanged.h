#pragma once

#include <type_traits>
#include <utility>

namespace hollow {

// Stores `value` in `slot` and answers whether that changed it: the first half of every setter
// that redraws only when what it shows really changes.
template <typename T>
[[nodiscard]] bool StoreIfChanged(T& slot, std::type_identity_t<T> value) {
    if (slot == value) {
        return false;
    }
    slot = std::move(value);
    return true;
}

}  // namespace hollow
