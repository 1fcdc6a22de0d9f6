/*
 * Creates autoreleased placeholder nodes that own a reference to a nested layout's root.
 */
#include "engine/layoutreader/LBFile.h"

namespace layoutreader
{

LBFile* LBFile::create()
{
    auto* file = new LBFile();
    file->autorelease();
    return file;
}

LBFile::~LBFile()
{
    if (_lbFileNode != nullptr)
    {
        _lbFileNode->release();
    }
}

void LBFile::setLBFileNode(engine::Node* node)
{
    // Retaining first keeps the node alive when it is already the held one.
    if (node != nullptr)
    {
        node->retain();
    }
    if (_lbFileNode != nullptr)
    {
        _lbFileNode->release();
    }
    _lbFileNode = node;
}

} // namespace layoutreader
