/*
 * Plain record of a key and its text, under an id.
 */
#pragma once

#include <string>

// One keyed text.
class CTextData
{
public:
    virtual ~CTextData() = default;

    unsigned id = 0;
    std::string key = "invalid";
    std::string text = "invalid";
};
