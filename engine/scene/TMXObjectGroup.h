#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/math/Vec2.h"

#include <string>

namespace engine
{

// One object group of a tile map: its name, pixel offset, properties and objects (each a map value).
class TMXObjectGroup : public Ref
{
public:
    TMXObjectGroup();
    ~TMXObjectGroup() override;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }

    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }

    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    ValueVector& getObjects() { return _objects; }
    const ValueVector& getObjects() const { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

    // A null value when the group has no such property.
    Value getProperty(const std::string& propertyName) const;
    // The first object whose "name" is objectName, or an empty map.
    ValueMap getObject(const std::string& objectName) const;

private:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace engine
