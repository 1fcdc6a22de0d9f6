#include "engine/plugin/protocols/ProtocolShare.h"

namespace engine
{
namespace plugin
{

ProtocolShare::~ProtocolShare()
{
    _callback = nullptr;
}

} // namespace plugin
} // namespace engine
