/*
 * Builds the single conversion-state object on first use, entering the studio readers in the
 * factory once.
 */
#include "engine/studio/FlatLayoutSerializer.h"

namespace studio
{

FlatLayoutSerializer::FlatLayoutSerializer()
{
    registerStudioReaders();
}

FlatLayoutSerializer* FlatLayoutSerializer::getInstance()
{
    static FlatLayoutSerializer* instance = new FlatLayoutSerializer();
    return instance;
}

} // namespace studio
