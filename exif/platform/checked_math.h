// Arithmetic on sizes and offsets that come from files: one place that says whether a result
// fits, instead of overflow checks written out wherever a sum is formed.
#pragma once

#include <type_traits>

namespace lumivo {

// result = a + b; false (result unspecified) when the sum does not fit in R.
template <class A, class B, class R>
requires std::is_integral_v<A> && std::is_integral_v<B> && std::is_integral_v<R>
[[nodiscard]] constexpr bool CheckedAdd(A a, B b, R& result) {
    return !__builtin_add_overflow(a, b, &result);
}

// result = a * b; false (result unspecified) when the product does not fit in R.
template <class A, class B, class R>
requires std::is_integral_v<A> && std::is_integral_v<B> && std::is_integral_v<R>
[[nodiscard]] constexpr bool CheckedMultiply(A a, B b, R& result) {
    return !__builtin_mul_overflow(a, b, &result);
}

}  // namespace lumivo
