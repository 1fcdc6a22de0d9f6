#include "engine/plugin/protocols/ProtocolUser.h"

namespace engine
{
namespace plugin
{

ProtocolUser::~ProtocolUser()
{
    _callback = nullptr;
}

} // namespace plugin
} // namespace engine
