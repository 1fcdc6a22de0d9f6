// Armature files in the compact binary container (".sbin").
#include "../armature_xml/ArmatureFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    studio::LoadContext context;
    context.configFilePath = "fuzz.sbin";
    studio::DataReaderHelper::readBinaryData(data, size, context);
    armaturefuzz::checkAndUnload(context.configFilePath);
    return 0;
}
