#pragma once

namespace engine
{

class Clonable
{
public:
    // A new copy of the object (autoreleased when it is reference-counted).
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

} // namespace engine
