/*
 * Manages the keyframe's counted reference to its optional object.
 */
#include "engine/layoutreader/LBKeyframe.h"

namespace layoutreader
{

LBKeyframe::~LBKeyframe()
{
    if (_object != nullptr)
    {
        _object->release();
    }
}

void LBKeyframe::setObject(engine::Ref* object)
{
    // Retain precedes release so that setting the same object again cannot destroy it.
    if (object != nullptr)
    {
        object->retain();
    }
    if (_object != nullptr)
    {
        _object->release();
    }
    _object = object;
}

} // namespace layoutreader
