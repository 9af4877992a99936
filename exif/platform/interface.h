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

// Base of objects that expose interfaces but have an explicit owner: handed out as plain pointers
// whose lifetime the owner's header states, or shared with handles where that header says so.
class TNoRefCountInterfacedObject : public virtual IInterface {
public:
    template <class I>
    I* QueryInterface() {
        return dynamic_cast<I*>(this);
    }
};

}  // namespace lumivo
