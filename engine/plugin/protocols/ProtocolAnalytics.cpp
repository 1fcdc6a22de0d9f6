#include "engine/plugin/protocols/ProtocolAnalytics.h"

namespace engine
{
namespace plugin
{

ProtocolAnalytics::~ProtocolAnalytics() = default;

} // namespace plugin
} // namespace engine
