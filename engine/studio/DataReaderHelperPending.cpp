/*
 * Logs the configured file name and reads nothing. DataReaderHelperJson.cpp and
 * DataReaderHelperBinary.cpp define the same two methods, so a program can link either this file
 * or those two.
 */
#include "engine/core/Log.h"
#include "engine/studio/DataReaderHelper.h"

namespace studio
{

void DataReaderHelper::readJsonData(const std::string& /*text*/, LoadContext& context)
{
    engine::log("DataReaderHelper: JSON armature files are not read yet ('%s')", context.configFilePath.c_str());
}

void DataReaderHelper::readBinaryData(const unsigned char* /*bytes*/, size_t /*size*/, LoadContext& context)
{
    engine::log("DataReaderHelper: binary armature files are not read yet ('%s')", context.configFilePath.c_str());
}

} // namespace studio
