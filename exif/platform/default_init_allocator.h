// An allocator whose containers leave new elements of trivial types uninitialised unless given a
// value, for buffers that are filled right after they grow: a vector resized to n and then read
// into is not zeroed first. resize(n, value) and assign(n, value) still fill.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace lumivo {

template <class T>
class TDefaultInitAllocator : public std::allocator<T> {
public:
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TDefaultInitAllocator<U>;
    };

    TDefaultInitAllocator() = default;
    template <class U>
    TDefaultInitAllocator(const TDefaultInitAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        std::allocator_traits<std::allocator<T>>::construct(*this, at, std::forward<Args>(args)...);
    }
};

}  // namespace lumivo
