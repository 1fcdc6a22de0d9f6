#pragma once

#include "engine/scene/Node.h"

namespace layoutreader
{

// Stands for a nested document while its record is read; the nested document's root then takes its place.
class LBFile : public engine::Node
{
public:
    static LBFile* create();

    ~LBFile() override;

    engine::Node* getLBFileNode() const { return _lbFileNode; }
    // Retained.
    void setLBFileNode(engine::Node* node);

protected:
    LBFile() = default;

    engine::Node* _lbFileNode = nullptr;
};

} // namespace layoutreader
