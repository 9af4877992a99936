// Interfaces are abstract classes held by std::shared_ptr (or owned by an explicit owner); asking
// an object for an interface is a dynamic_cast.
#pragma once

#include <memory>

#include "exif/platform/exceptions.h"

namespace lumivo {

class IInterface {
public:
    virtual ~IInterface() = default;
};

// The interface I of obj, or null when obj does not implement it.
template <class I, class T>
std::shared_ptr<I> Supports(const std::shared_ptr<T>& obj) {
    return std::dynamic_pointer_cast<I>(obj);
}

// As Supports, raising EIntfCastError instead of answering null for a non-null object.
template <class I, class T>
std::shared_ptr<I> InterfaceCast(const std::shared_ptr<T>& obj) {
    if (!obj) return nullptr;
    auto result = std::dynamic_pointer_cast<I>(obj);
    if (!result) throw EIntfCastError();
    return result;
}

// A handle to an object someone else owns: it shares no ownership and frees nothing.
template <class I, class T>
std::shared_ptr<I> NonOwning(T* obj) {
    return std::shared_ptr<I>(std::shared_ptr<void>(), obj);
}

// Base of objects that expose interfaces but are owned and freed by an explicit owner; the
// handles they give out are NonOwning ones.
class TNoRefCountInterfacedObject : public virtual IInterface {
public:
    template <class I>
    I* QueryInterface() {
        return dynamic_cast<I*>(this);
    }
};

}  // namespace lumivo
