#include "engine/core/ObjectFactory.h"

namespace engine
{

ObjectFactory::Registration::Registration(const std::string& name, Creator create)
    : typeName(name), creator(create)
{
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::Registration::Registration(const Registration& other)
    : typeName(other.typeName), creator(other.creator), creatorFunction(other.creatorFunction)
{
}

ObjectFactory::Registration& ObjectFactory::Registration::operator=(const Registration& other)
{
    typeName = other.typeName;
    creator = other.creator;
    creatorFunction = other.creatorFunction;
    return *this;
}

ObjectFactory::Registration::~Registration()
{
    typeName.clear();
    creator = nullptr;
    creatorFunction = nullptr;
}

ObjectFactory::ObjectFactory()
{
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory() = default;

ObjectFactory* ObjectFactory::getInstance()
{
    // Never destroyed: static registrations of other translation units may still run at exit.
    static ObjectFactory* instance = new ObjectFactory();
    return instance;
}

void ObjectFactory::registerType(const Registration& registration)
{
    _typeMap.emplace(registration.typeName, registration);
}

Ref* ObjectFactory::createObject(const std::string& name)
{
    // Insert-on-miss: a name asked for before anyone registered it keeps an empty entry, and since a name
    // keeps its first entry, later registrations of it are ignored. Every class registers at program load,
    // before anything is created by name.
    const Registration entry = _typeMap[name];
    if (entry.creator)
    {
        return entry.creator();
    }
    if (entry.creatorFunction)
    {
        return entry.creatorFunction();
    }
    return nullptr;
}

bool ObjectFactory::isRegistered(const std::string& name) const
{
    const auto it = _typeMap.find(name);
    return it != _typeMap.end() && (it->second.creator != nullptr || it->second.creatorFunction);
}

} // namespace engine
