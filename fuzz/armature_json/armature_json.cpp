// Armature files in JSON (".json", ".ExportJson"), with and without a byte-order mark.
#include "../armature_xml/ArmatureFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    studio::LoadContext context;
    context.configFilePath = "fuzz.json";
    studio::DataReaderHelper::readJsonData(std::string(reinterpret_cast<const char*>(data), size), context);
    armaturefuzz::checkAndUnload(context.configFilePath);
    return 0;
}
