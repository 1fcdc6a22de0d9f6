#pragma once

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"

#include <string>

namespace engine
{

// A reference-counted text, used for property values of the layout reader.
class __String : public Ref, public Clonable
{
public:
    static __String* create(const std::string& text);

    explicit __String(const std::string& text) : _string(text) {}
    ~__String() override = default;

    // strcmp of the text with the given C string.
    int compare(const char* text) const;
    virtual bool isEqual(const Ref* other) const;
    __String* clone() const override;

    const std::string& getString() const { return _string; }
    const char* getCString() const { return _string.c_str(); }
    size_t length() const { return _string.size(); }

    std::string _string;
};

} // namespace engine
