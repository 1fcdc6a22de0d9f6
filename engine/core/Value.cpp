/*
 * Implements a variant value: `_type` says which member of `_field` is valid, and strings, vectors
 * and maps live on the heap, owned by exactly one value. Constructors start as NONE and then
 * mostly delegate to an assignment, because assignments consult the current type to decide what to
 * free. Typed assignments go through `reset` to switch type, while moving a whole value takes over
 * its pointer instead. The readers convert between scalar types and fall back to zero, false or
 * something empty where no conversion exists.
 */
#include "engine/core/Value.h"

#include "engine/core/Utils.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace engine
{

// The const container accessors return references to these when the value holds another type, so
// they need no temporary.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace
{
void appendTabs(std::string& out, int depth)
{
    out.append(static_cast<size_t>(depth), '\t');
}

// Appends a readable form of v, recursing into containers with one more tab per level. Scalars end
// their own line.
void dump(const Value& v, int depth, std::string& out)
{
    switch (v.getType())
    {
    case Value::Type::VECTOR:
    {
        // A nested container follows its "key: " text, so it first moves to a new line. At depth 0
        // there is no such text.
        if (depth > 0)
            out += "\n";
        appendTabs(out, depth);
        out += "[\n";
        int i = 0;
        for (const Value& element : v.asValueVector())
        {
            appendTabs(out, depth + 1);
            out += std::to_string(i++);
            out += ": ";
            dump(element, depth + 1, out);
        }
        appendTabs(out, depth);
        out += "]\n";
        break;
    }
    case Value::Type::MAP:
    case Value::Type::INT_KEY_MAP:
    {
        if (depth > 0)
            out += "\n";
        appendTabs(out, depth);
        out += "{\n";
        // Shared by both map types, which differ only in how the key becomes text. Entries appear
        // in the hash map's iteration order, not sorted.
        auto entry = [&](const std::string& key, const Value& value)
        {
            appendTabs(out, depth + 1);
            out += key;
            out += ": ";
            dump(value, depth + 1, out);
        };
        if (v.getType() == Value::Type::MAP)
        {
            for (const auto& kv : v.asValueMap())
                entry(kv.first, kv.second);
        }
        else
        {
            for (const auto& kv : v.asIntKeyMap())
                entry(std::to_string(kv.first), kv.second);
        }
        appendTabs(out, depth);
        out += "}\n";
        break;
    }
    // Scalars and strings print as `asString` gives them; NONE yields an empty line.
    default:
        out += v.asString();
        out += "\n";
        break;
    }
}
} // namespace

// The other constructors run this first, so the assignment they call finds a NONE value with
// nothing to free.
Value::Value() : _type(Type::NONE)
{
    _field.doubleVal = 0;
    _field.intKeyMapVal = nullptr;
}

Value::Value(unsigned char v) : Value()
{
    *this = v;
}
Value::Value(int v) : Value()
{
    *this = v;
}
Value::Value(float v) : Value()
{
    *this = v;
}
Value::Value(double v) : Value()
{
    *this = v;
}
Value::Value(bool v) : Value()
{
    *this = v;
}
Value::Value(const char* v) : Value()
{
    *this = v;
}
Value::Value(const std::string& v) : Value()
{
    *this = v;
}
Value::Value(std::string&& v) : Value()
{
    // Moves straight into the new string, since the string assignment below takes a const
    // reference and would copy.
    reset(Type::STRING);
    *_field.strVal = std::move(v);
}
Value::Value(const ValueVector& v) : Value()
{
    *this = v;
}
Value::Value(ValueVector&& v) : Value()
{
    *this = std::move(v);
}
Value::Value(const ValueMap& v) : Value()
{
    *this = v;
}
Value::Value(ValueMap&& v) : Value()
{
    *this = std::move(v);
}
Value::Value(const ValueMapIntKey& v) : Value()
{
    *this = v;
}
Value::Value(ValueMapIntKey&& v) : Value()
{
    *this = std::move(v);
}

Value::Value(const Value& other) : Value()
{
    *this = other;
}

Value::Value(Value&& other) noexcept : Value()
{
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

// Copies deeply: the container cases pass to the typed assignments, which give this value its own
// container and reuse the present one when the type already matches.
Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;
    switch (other._type)
    {
    case Type::STRING:
        return *this = *other._field.strVal;
    case Type::VECTOR:
        return *this = *other._field.vectorVal;
    case Type::MAP:
        return *this = *other._field.mapVal;
    case Type::INT_KEY_MAP:
        return *this = *other._field.intKeyMapVal;
    // Scalars and NONE own nothing on the heap, so copying the field as it stands is enough.
    default:
        reset(other._type);
        _field = other._field;
        return *this;
    }
}

Value& Value::operator=(Value&& other) noexcept
{
    // Without this test a self-move would free the contents and then take over the emptied field.
    if (this == &other)
        return *this;
    clear();
    // Takes over the heap pointer without allocating, which is what allows noexcept.
    _field = other._field;
    _type = other._type;
    other._field.doubleVal = 0;
    other._field.intKeyMapVal = nullptr;
    // With the tag at NONE the source's destructor deletes nothing; otherwise both values would
    // delete the same container.
    other._type = Type::NONE;
    return *this;
}

Value& Value::operator=(unsigned char v)
{
    // Must precede the write: it frees a string or container held until now, whose pointer would
    // otherwise be lost. The other scalar assignments follow the same order.
    reset(Type::BYTE);
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int v)
{
    reset(Type::INTEGER);
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v)
{
    reset(Type::FLOAT);
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v)
{
    reset(Type::DOUBLE);
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v)
{
    reset(Type::BOOLEAN);
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v)
{
    // A null pointer gives an empty string, so the type becomes STRING and not NONE.
    reset(Type::STRING);
    *_field.strVal = v ? v : "";
    return *this;
}

Value& Value::operator=(const std::string& v)
{
    if (_type == Type::STRING && _field.strVal == &v)
        return *this;
    reset(Type::STRING);
    *_field.strVal = v;
    return *this;
}

Value& Value::operator=(const ValueVector& v)
{
    // v may be this value's own vector, obtained through `asValueVector`; the contents are then
    // already right.
    if (_type == Type::VECTOR && _field.vectorVal == &v)
        return *this;
    reset(Type::VECTOR);
    *_field.vectorVal = v;
    return *this;
}

Value& Value::operator=(ValueVector&& v)
{
    reset(Type::VECTOR);
    // `reset` keeps an existing vector, so v can still be this value's own one here. Moving it
    // onto itself could lose its elements.
    if (_field.vectorVal != &v)
        *_field.vectorVal = std::move(v);
    return *this;
}

Value& Value::operator=(const ValueMap& v)
{
    if (_type == Type::MAP && _field.mapVal == &v)
        return *this;
    reset(Type::MAP);
    _field.mapVal->max_load_factor(v.max_load_factor());
    *_field.mapVal = v;
    return *this;
}

Value& Value::operator=(ValueMap&& v)
{
    reset(Type::MAP);
    if (_field.mapVal != &v)
        *_field.mapVal = std::move(v);
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal == &v)
        return *this;
    reset(Type::INT_KEY_MAP);
    _field.intKeyMapVal->max_load_factor(v.max_load_factor());
    *_field.intKeyMapVal = v;
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    reset(Type::INT_KEY_MAP);
    if (_field.intKeyMapVal != &v)
        *_field.intKeyMapVal = std::move(v);
    return *this;
}

// Types must match before contents count: integer 1 and double 1.0 are unequal. Containers compare
// element by element through this same operator. Floating-point values compare exactly, so a NaN
// equals only the very same object, through the address test.
bool Value::operator==(const Value& other) const
{
    if (this == &other)
        return true;
    if (_type != other._type)
        return false;
    switch (_type)
    {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Type::INTEGER:
        return _field.intVal == other._field.intVal;
    case Type::FLOAT:
        return _field.floatVal == other._field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Type::STRING:
        return *_field.strVal == *other._field.strVal;
    case Type::VECTOR:
        return *_field.vectorVal == *other._field.vectorVal;
    case Type::MAP:
        return *_field.mapVal == *other._field.mapVal;
    case Type::INT_KEY_MAP:
        return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

// An integer of 300 reads as 44, because only the low eight bits remain.
unsigned char Value::asByte() const
{
    // The integer reading, narrowed.
    return static_cast<unsigned char>(asInt());
}

int Value::asInt() const
{
    switch (_type)
    {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        // Drops the fraction and stops at the ends of int: 3.9 gives 3, 1e12 gives the largest int
        // and NaN gives 0.
        return saturatingCast<int>(_field.floatVal);
    case Type::DOUBLE:
        return saturatingCast<int>(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        // Reads the leading number and ignores the rest: "12px" gives 12 and "abc" gives 0.
        return std::atoi(_field.strVal->c_str());
    default:
        return 0;
    }
}

float Value::asFloat() const
{
    // The double reading, narrowed: an integer or a float passes through double exactly.
    return static_cast<float>(asDouble());
}

double Value::asDouble() const
{
    switch (_type)
    {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        // At most seven fraction digits count, so "0.123456789" reads as 0.1234567.
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type)
    {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        // Only these two exact spellings are false. An empty string, "0.0" and "False" all read as
        // true.
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const
{
    if (_type == Type::STRING)
        return *_field.strVal;
    std::ostringstream out;
    switch (_type)
    {
    case Type::BYTE:
        // A byte is written as a character, not as a number: 65 gives "A".
        out << static_cast<char>(_field.byteVal);
        break;
    case Type::INTEGER:
        out << _field.intVal;
        break;
    case Type::FLOAT:
        // Fixed notation keeps trailing zeros: 0.5 gives "0.5000000", and a double gets sixteen
        // decimals in the same way.
        out << std::fixed << std::setprecision(7) << _field.floatVal;
        break;
    case Type::DOUBLE:
        out << std::fixed << std::setprecision(16) << _field.doubleVal;
        break;
    case Type::BOOLEAN:
        out << (_field.boolVal ? "true" : "false");
        break;
    // NONE and the containers give an empty string; `getDescription` is the call that prints
    // container contents.
    default:
        break;
    }
    return out.str();
}

// A value of another kind reads as the empty container; writes through the modifiable form then go to a
// scratch container and leave the value itself unchanged.
ValueVector& Value::asValueVector()
{
    if (_type == Type::VECTOR)
        return *_field.vectorVal;
    // One scratch vector per thread serves all values of another type. The next such call on that
    // thread empties it, so a reference obtained here must not be kept. The two map accessors
    // below work the same way, each with its own scratch.
    static thread_local ValueVector scratch;
    scratch.clear();
    return scratch;
}
const ValueVector& Value::asValueVector() const
{
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}
ValueMap& Value::asValueMap()
{
    if (_type == Type::MAP)
        return *_field.mapVal;
    static thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}
const ValueMap& Value::asValueMap() const
{
    return _type == Type::MAP ? *_field.mapVal : ValueMapNull;
}
ValueMapIntKey& Value::asIntKeyMap()
{
    if (_type == Type::INT_KEY_MAP)
        return *_field.intKeyMapVal;
    static thread_local ValueMapIntKey scratch;
    scratch.clear();
    return scratch;
}
const ValueMapIntKey& Value::asIntKeyMap() const
{
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

std::string Value::getDescription() const
{
    // The text starts with a line break, so the outermost container begins on a fresh line without
    // `dump` adding one.
    std::string out = "\n";
    dump(*this, 0, out);
    return out;
}

// Ends as NONE with a null pointer, so a repeated call, or the destructor after a move, deletes
// nothing.
void Value::clear()
{
    switch (_type)
    {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    _field.doubleVal = 0;
    _field.intKeyMapVal = nullptr;
    _type = Type::NONE;
}

void Value::reset(Type type)
{
    // An existing container of the right type stays with its contents, which saves an allocation.
    // Callers must therefore overwrite it and not assume it is empty.
    if (_type == type)
        return;
    clear();
    switch (type)
    {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        break;
    // Scalars need no storage; the caller writes the field right after this returns.
    default:
        break;
    }
    // Set last: if an allocation above throws, the value remains a valid NONE and not a tag over a
    // null pointer.
    _type = type;
}

} // namespace engine
