// Armature files in XML: skeletons, movements with parent-relative key frames, texture atlases.
#include "ArmatureFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    studio::LoadContext context;
    context.configFilePath = "fuzz.xml";
    studio::DataReaderHelper::readXmlData(std::string(reinterpret_cast<const char*>(data), size), context);
    armaturefuzz::checkAndUnload(context.configFilePath);
    return 0;
}
