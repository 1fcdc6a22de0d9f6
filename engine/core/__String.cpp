/*
 * Creates, compares and clones autoreleased texts; equality needs the other object to be a text as
 * well, and compare replaces a null C string because strcmp cannot take one.
 */
#include "engine/core/__String.h"

#include <cstring>
#include <new>

namespace engine
{

__String* __String::create(const std::string& text)
{
    auto* s = new (std::nothrow) __String(text);
    if (s)
        s->autorelease();
    return s;
}

int __String::compare(const char* text) const
{
    return std::strcmp(_string.c_str(), text ? text : "");
}

bool __String::isEqual(const Ref* other) const
{
    const auto* s = dynamic_cast<const __String*>(other);
    return s && s->_string == _string;
}

__String* __String::clone() const
{
    return __String::create(_string);
}

} // namespace engine
