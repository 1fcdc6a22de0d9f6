/*
 * Collects keyframes in the order they are added, holding one reference per entry from addKeyframe
 * until destruction.
 */
#include "engine/layoutreader/LBSequenceProperty.h"

#include "engine/layoutreader/LBKeyframe.h"

namespace layoutreader
{

LBSequenceProperty::LBSequenceProperty()
{
    init();
}

LBSequenceProperty::~LBSequenceProperty()
{
    for (LBKeyframe* keyframe : _keyframes)
    {
        keyframe->release();
    }
}

bool LBSequenceProperty::init()
{
    return true;
}

void LBSequenceProperty::addKeyframe(LBKeyframe* keyframe)
{
    // Null is ignored, which lets the destructor release every entry without checking.
    if (keyframe != nullptr)
    {
        keyframe->retain();
        _keyframes.push_back(keyframe);
    }
}

} // namespace layoutreader
