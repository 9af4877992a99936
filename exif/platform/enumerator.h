// Lets a range-for walk an enumerator object (MoveNext, then Current), held by a shared_ptr or
// as a plain value:
//   for (const auto& segment : ScanJPEGSegments(stream, markers)) ...
#pragma once

#include <memory>

namespace lumivo {

template <class E>
concept CEnumerator = requires(E& e) {
    { e.MoveNext() } -> std::convertible_to<bool>;
    e.Current();
};

struct TEnumeratorEnd {};

template <class E>
class TEnumeratorIterator {
public:
    explicit TEnumeratorIterator(E* enumerator) : FEnumerator(enumerator) { Advance(); }
    decltype(auto) operator*() const { return FEnumerator->Current(); }
    TEnumeratorIterator& operator++() {
        Advance();
        return *this;
    }
    bool operator!=(TEnumeratorEnd) const { return !FDone; }

private:
    void Advance() { FDone = FEnumerator == nullptr || !FEnumerator->MoveNext(); }
    E* FEnumerator;
    bool FDone = true;
};

template <CEnumerator E>
TEnumeratorIterator<E> begin(const std::shared_ptr<E>& enumerator) {
    return TEnumeratorIterator<E>(enumerator.get());
}

template <CEnumerator E>
TEnumeratorEnd end(const std::shared_ptr<E>&) {
    return {};
}

// Enumerators that are plain values.
template <CEnumerator E>
TEnumeratorIterator<E> begin(E& enumerator) {
    return TEnumeratorIterator<E>(&enumerator);
}

template <CEnumerator E>
TEnumeratorEnd end(E&) {
    return {};
}

}  // namespace lumivo
