#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace layoutreader
{

class LBKeyframe;

// One animated property of a node in one sequence, or one callback or sound channel: its keyframes in
// file order (retained).
class LBSequenceProperty : public engine::Ref
{
public:
    LBSequenceProperty();
    ~LBSequenceProperty() override;

    virtual bool init();

    const char* getName() const { return _name.c_str(); }
    void setName(const char* name) { _name = name != nullptr ? name : ""; }

    int getType() const { return _type; }
    void setType(int type) { _type = type; }

    const std::vector<LBKeyframe*>& getKeyframes() const { return _keyframes; }
    // Retains the keyframe.
    void addKeyframe(LBKeyframe* keyframe);

private:
    std::string _name;
    int _type = 0;
    std::vector<LBKeyframe*> _keyframes;
};

} // namespace layoutreader
