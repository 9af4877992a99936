// Lets a range-for walk an enumerator object (MoveNext, then Current), held by a shared_ptr or
// as a plain value:
//   for (const auto& segment : ScanJPEGSegments(stream, markers)) ...
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace lumivo {

template <class E>
concept CEnumerator = requires(E& e) {
    { e.MoveNext() } -> std::convertible_to<bool>;
    e.Current();
};

// Walks a list of shared items in order; the current item may leave the list without the walk
// skipping the next. It holds the current item, so one that left stays valid until the walk
// moves on. The list must outlive the walk.
template <class T>
class TSharedListEnumerator {
public:
    explicit TSharedListEnumerator(const std::vector<std::shared_ptr<T>>& items) : FItems(&items) {}
    bool MoveNext() {
        if (FIndex < FItems->size() && (*FItems)[FIndex] == FCurrent) ++FIndex;
        if (FIndex >= FItems->size()) {
            FCurrent.reset();
            return false;
        }
        FCurrent = (*FItems)[FIndex];
        return true;
    }
    T* Current() const { return FCurrent.get(); }
    const std::shared_ptr<T>& CurrentHandle() const { return FCurrent; }

private:
    std::shared_ptr<T> FCurrent;
    size_t FIndex = 0;
    const std::vector<std::shared_ptr<T>>* FItems;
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
