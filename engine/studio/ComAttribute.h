#pragma once

#include <string>

#include "engine/core/Value.h"
#include "engine/scene/Component.h"
#include "engine/studio/RapidJson.h"

namespace studio
{

// Free attributes of a node: a JSON document read from the file the settings name.
class ComAttribute : public engine::Component
{
public:
    static ComAttribute* create();

    // `data` is a ComponentDataSource. False when the settings name no file or it does not parse.
    bool readData(void* data) override;
    // Parses the whole file into the document; false when it does not parse.
    bool loadJsonFile(const std::string& filePath);

    const rapidjson::Document& getDocument() const { return _document; }
    engine::ValueMap& getDict() { return _dict; }

protected:
    ComAttribute();

private:
    engine::ValueMap _dict;
    rapidjson::Document _document;
};

} // namespace studio
