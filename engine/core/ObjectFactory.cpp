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
    // A plain look-up: asking for an unknown name must not block a later registration of it.
    auto it = _typeMap.find(name);
    if (it == _typeMap.end())
    {
        return nullptr;
    }
    const Registration entry = it->second;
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
    return _typeMap.find(name) != _typeMap.end();
}

} // namespace engine
