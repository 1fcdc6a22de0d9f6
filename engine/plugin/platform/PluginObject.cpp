#include "engine/plugin/platform/PluginObject.h"

namespace engine
{
namespace plugin
{

PluginObject::~PluginObject() = default;

} // namespace plugin
} // namespace engine
