// Objects that load themselves from a stream and save themselves into one.
#pragma once

#include "exif/platform/stream.h"

namespace lumivo {

class IStreamPersist {
public:
    virtual ~IStreamPersist() = default;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
};

class IStreamPersistEx : public virtual IStreamPersist {
public:
    virtual bool Empty() = 0;
};

}  // namespace lumivo
