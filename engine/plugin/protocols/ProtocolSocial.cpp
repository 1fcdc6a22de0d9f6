#include "engine/plugin/protocols/ProtocolSocial.h"

namespace engine
{
namespace plugin
{

ProtocolSocial::~ProtocolSocial()
{
    _callback = nullptr;
}

} // namespace plugin
} // namespace engine
