// Sections (each marked below as "// ---- name ----"):
//  helpers; life cycle; entry points; header, strings, sequences and keyframes; the node graph; validation;
//  owner and document bindings; names and paths.
#include "engine/layoutreader/LBReader.h"

#include "engine/core/Log.h"
#include "engine/core/__Array.h"
#include "engine/director/Director.h"
#include "engine/layoutreader/LBAnimationManager.h"
#include "engine/layoutreader/LBFile.h"
#include "engine/layoutreader/LBKeyframe.h"
#include "engine/layoutreader/LBMemberVariableAssigner.h"
#include "engine/layoutreader/LBSequence.h"
#include "engine/layoutreader/LBSequenceProperty.h"
#include "engine/layoutreader/LBTypes.h"
#include "engine/layoutreader/NodeLoader.h"
#include "engine/layoutreader/NodeLoaderLibrary.h"
#include "engine/layoutreader/NodeLoaderListener.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace layoutreader
{

// ---- helpers ----

namespace
{
// readNodeGraphFromFile appends this when the name lacks it, so "menu" and "menu.lbin" open the
// same layout. readNestedDocument uses the name it is given as it stands.
constexpr const char* LB_EXTENSION = ".lbin";

// Reads a keyframe count, then each keyframe's time followed by its value (readValue), into a new channel set
// on the sequence; no channel for a count of zero. False once the stream has failed.
template <typename ReadValue>
bool readKeyframeChannel(LBByteStream& stream, LBSequence* sequence,
                         void (LBSequence::*setChannel)(LBSequenceProperty*), ReadValue readValue)
{
    const int count = stream.readInt(false);
    // An empty channel ends here without calling the setter, which is not a failure; a failed
    // stream ends here too but gives false.
    if (count == 0 || stream.hasFailed())
    {
        return !stream.hasFailed();
    }
    // The handle holds its own reference, so the one from new is given back at once. The channel
    // is then freed on return unless the sequence has taken it.
    auto* channel = new LBSequenceProperty();
    LBRetained<LBSequenceProperty> keep(channel);
    channel->release();
    // The failure test in each round stops a huge count from a damaged document from looping on
    // after the bytes have run out. The other counted loops here do the same.
    for (int i = 0; i < count && !stream.hasFailed(); ++i)
    {
        const float time = stream.readFloat();
        auto* keyframe = new LBKeyframe();
        keyframe->setTime(time);
        // The time has to be read before this call, because readValue consumes the bytes that
        // follow it in the stream.
        keyframe->setValue(readValue());
        channel->addKeyframe(keyframe);
        keyframe->release();
    }
    (sequence->*setChannel)(channel);
    return !stream.hasFailed();
}

} // namespace

// ---- life cycle ----

LBReader::LBReader(NodeLoaderLibrary* library, LBMemberVariableAssigner* assigner,
                   LBSelectorResolver* resolver, NodeLoaderListener* listener)
    : _nodeLoaderLibrary(library), _memberVariableAssigner(assigner), _selectorResolver(resolver),
      _nodeLoaderListener(listener)
{
    // Of the four pointers, the library alone is retained and later released by the destructor.
    // The assigner, resolver and listener must be kept alive by the caller while the reader is in
    // use.
    if (_nodeLoaderLibrary != nullptr)
    {
        _nodeLoaderLibrary->retain();
    }
    init();
}

// Makes the reader for a layout nested in the one being read. It takes over the collaborators and
// the root path, but not the data, stream, strings or owner, which startRead and readDocument set
// up for each document. init gives it an animation manager of its own.
LBReader::LBReader(LBReader* reader)
{
    if (reader != nullptr)
    {
        _loadedSpriteSheets = reader->_loadedSpriteSheets;
        _nodeLoaderLibrary = reader->_nodeLoaderLibrary;
        _memberVariableAssigner = reader->_memberVariableAssigner;
        _selectorResolver = reader->_selectorResolver;
        _nodeLoaderListener = reader->_nodeLoaderListener;
        _rootPath = reader->_rootPath;
        // One deeper than the reader it comes from; readNestedDocument tests this against its
        // limit.
        _nestingDepth = reader->_nestingDepth + 1;
        // The counter itself is shared, not its value, so documents read by nested readers count
        // for the outer reader too. It must be set before init, which would otherwise make a new
        // one.
        _documentsRead = reader->_documentsRead;
    }
    if (_nodeLoaderLibrary != nullptr)
    {
        _nodeLoaderLibrary->retain();
    }
    init();
}

LBReader::~LBReader()
{
    if (_nodeLoaderLibrary != nullptr)
    {
        _nodeLoaderLibrary->release();
    }
    if (_owner != nullptr)
    {
        _owner->release();
    }
    if (_animationManager != nullptr)
    {
        _animationManager->release();
    }
}

bool LBReader::init()
{
    // The new manager starts with one reference, the setter adds the reader's, and the release
    // below leaves the reader's alone.
    auto* manager = new LBAnimationManager();
    setAnimationManager(manager);
    manager->release();
    // The window size is a starting value; readNodeGraphFromData and readNestedDocument replace it
    // with the size they are given.
    _animationManager->setRootContainerSize(engine::Director::getInstance()->getWinSize());
    if (!_documentsRead)
    {
        _documentsRead = std::make_shared<int>(0);
    }
    return true;
}

void LBReader::setAnimationManager(LBAnimationManager* manager)
{
    // The new manager is retained before the old one is released, so setting the manager already
    // held cannot free it in between. Null is accepted and leaves the reader without one, as
    // readNestedDocument does at its end.
    if (manager != nullptr)
    {
        manager->retain();
    }
    if (_animationManager != nullptr)
    {
        _animationManager->release();
    }
    _animationManager = manager;
}

float LBReader::getResolutionScale()
{
    return 1.0f;
}

// ---- entry points ----

engine::Node* LBReader::readNodeGraphFromFile(const char* fileName)
{
    // Without a parent size, the layout is measured against the whole window.
    return readNodeGraphFromFile(fileName, nullptr, engine::Director::getInstance()->getWinSize());
}

engine::Node* LBReader::readNodeGraphFromFile(const char* fileName, engine::Ref* owner)
{
    return readNodeGraphFromFile(fileName, owner, engine::Director::getInstance()->getWinSize());
}

engine::Node* LBReader::readNodeGraphFromFile(const char* fileName, engine::Ref* owner,
                                              const engine::Size& parentSize)
{
    // A null or empty name gives null without a log line, unlike a file that cannot be read.
    if (fileName == nullptr || fileName[0] == '\0')
    {
        return nullptr;
    }
    std::string name = fileName;
    if (!endsWith(name, LB_EXTENSION))
    {
        name += LB_EXTENSION;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    auto data = std::make_shared<engine::Data>(files->getDataFromFile(path));
    engine::Node* root = readNodeGraphFromData(data, owner, parentSize);
    if (root == nullptr)
    {
        // The path is empty when the file was not found, so the log falls back on the name that
        // was looked up.
        engine::log("LBReader: layout file '%s' not read", path.empty() ? name.c_str() : path.c_str());
    }
    return root;
}

// Makes the reader ready for one document. The reader shares in the data for as long as it holds
// _data, so the bytes given to the stream stay valid. Null data gives an empty stream, and
// readHeader then refuses the document.
void LBReader::startRead(const std::shared_ptr<engine::Data>& data, engine::Ref* owner)
{
    _data = data;
    if (_data)
    {
        _stream.reset(_data->getBytes(), static_cast<size_t>(_data->getSize()));
    }
    else
    {
        _stream.reset(nullptr, 0);
    }
    // Retain comes before release here as well, so passing the same owner again does not free it.
    if (owner != nullptr)
    {
        owner->retain();
    }
    if (_owner != nullptr)
    {
        _owner->release();
    }
    _owner = owner;
    _animationManager->_owner = owner;
}

// Reads the outermost document and finishes the whole tree. readDocument builds it, with nested
// documents on the way, and collects one animation manager per document root in the map. Autoplay
// is then started and each manager is attached to its root. On failure the result is null.
engine::Node* LBReader::readNodeGraphFromData(std::shared_ptr<engine::Data> data, engine::Ref* owner,
                                              const engine::Size& parentSize)
{
    // Loaders, listeners and assigners run during the read and may drop the last outside reference
    // to this reader; this one keeps it alive until the method returns.
    LBRetained<engine::Ref> self(this);
    startRead(data, owner);
    _animationManager->setRootContainerSize(parentSize);

    // Nested readers get this same map, so after readDocument it holds the roots of nested layouts
    // as well as the outer root.
    auto managers = std::make_shared<LBAnimationManagerMap>();
    engine::Node* root = readDocument(true, managers);
    if (root == nullptr)
    {
        // The map is only for this read; nested readers may outlive it in the pool, its managers must not
        // outlive their roots.
        managers->clear();
        return nullptr;
    }
    // Holds the root while animations start and managers are attached. The hold ends on return, so
    // a caller that wants to keep the root must retain it or add it to a parent.
    LBRetained<engine::Node> keepRoot(root);
    // An id of -1 means that no sequence starts by itself. Nested layouts have started theirs in
    // readNestedDocument by now.
    if (_animationManager->getAutoPlaySequenceId() != -1)
    {
        _animationManager->runAnimationsForSequenceId(_animationManager->getAutoPlaySequenceId(), 0.0f);
    }
    for (auto& entry : *managers)
    {
        // This has to come after readDocument, whose clean-up sets the user object of every node
        // in the tree to null and would wipe the managers.
        entry.first->setUserObject(entry.second.get());
        if (_scriptControlled)
        {
            // The two lists run in parallel: the node at index i belongs to the manager at index
            // i.
            _nodesWithAnimationManagers.emplace_back(entry.first);
            _animationManagersForNodes.push_back(entry.second);
        }
    }
    // The map lets go of its managers, so that from here on a manager's life follows the root it
    // was attached to.
    managers->clear();
    return root;
}

// Reads another layout for a node of the current one, with a reader of its own, and returns its
// root or null. It relies on _animationManagers, so it must run while readDocument is walking the
// nodes. The manager of the nested root goes into the shared map and is attached when the
// outermost read ends.
engine::Node* LBReader::readNestedDocument(const std::string& fileName, const engine::Size& containerSize)
{
    // Ends the recursion when layouts name each other or themselves. The depth tested is the one
    // the nested reader would get.
    if (_nestingDepth + 1 > MAX_NESTED_DOCUMENTS_DEPTH)
    {
        engine::log("LBReader: nested layout '%s' is more than %d levels deep; not read", fileName.c_str(),
                    MAX_NESTED_DOCUMENTS_DEPTH);
        return nullptr;
    }
    // Depth alone does not bound the work: if each layout names ten others, three levels below the
    // first already make 1 + 10 + 100 + 1000 = 1111 documents. The shared counter caps the total;
    // at the limit minus one, one more is read and the next is refused.
    if (*_documentsRead >= MAX_DOCUMENTS_PER_READ)
    {
        engine::log("LBReader: nested layout '%s' not read: more than %d documents in one read",
                    fileName.c_str(), MAX_DOCUMENTS_PER_READ);
        return nullptr;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    auto data = std::make_shared<engine::Data>(files->getDataFromFile(files->fullPathForFilename(fileName)));

    auto* nested = new LBReader(this);
    // The pool holds the first reference and the handle below adds another, so the nested reader
    // lasts at least to the end of this method.
    nested->autorelease();
    LBRetained<LBReader> keepNested(nested);
    nested->_animationManager->setRootContainerSize(containerSize);
    // The nested document binds to the same owner as the outer one.
    nested->startRead(data, _owner);

    // No clean-up of user objects is asked for here, since the outer document's clean-up walks its
    // whole tree, adopted nested roots included.
    engine::Node* root = nested->readDocument(false, _animationManagers);
    if (root == nullptr)
    {
        engine::log("LBReader: nested layout file '%s' not read", fileName.c_str());
    }
    if (root != nullptr && nested->_animationManager->getAutoPlaySequenceId() != -1)
    {
        nested->_animationManager->runAnimationsForSequenceId(
            nested->_animationManager->getAutoPlaySequenceId(), 0.0f);
    }
    // Without an owner object to bind to, the nested layout's names and nodes are added to this
    // reader's lists. Through each level they reach the outermost reader, where the script side
    // can find them.
    if (_scriptControlled && nested->_scriptControlled && nested->_owner == nullptr)
    {
        if (!nested->_ownerCallbackNames.empty() && !nested->_ownerCallbackNodes.empty())
        {
            // A name and its node share an index, so copying stops at the shorter list: three
            // names and two nodes give two pairs.
            const size_t count =
                std::min(nested->_ownerCallbackNames.size(), nested->_ownerCallbackNodes.size());
            for (size_t i = 0; i < count; ++i)
            {
                _ownerCallbackNames.push_back(nested->_ownerCallbackNames[i]);
                _ownerCallbackNodes.push_back(nested->_ownerCallbackNodes[i]);
            }
        }
        if (!nested->_ownerOutletNames.empty() && !nested->_ownerOutletNodes.empty())
        {
            const size_t count = std::min(nested->_ownerOutletNames.size(), nested->_ownerOutletNodes.size());
            for (size_t i = 0; i < count; ++i)
            {
                _ownerOutletNames.push_back(nested->_ownerOutletNames[i]);
                _ownerOutletNodes.push_back(nested->_ownerOutletNodes[i]);
            }
        }
    }
    // The nested reader waits in the pool; its manager belongs to the nested root from here on and must not
    // outlive it through the reader.
    nested->setAnimationManager(nullptr);
    return root;
}

// Returns false in every case, so a check can log and fail in one statement. The position is where
// the stream stands when the trouble is noticed, which may lie past the damaged field.
bool LBReader::corrupt(const char* what)
{
    engine::log("LBReader: corrupt layout document (%s at byte %zu of %zu); not read", what,
                _stream.getBytePosition(), _stream.getSize());
    return false;
}

// Reads one document in two passes over the same bytes. After the header, validateDocument walks
// the body, then the stream goes back and readStringCache, readSequences and readNodeGraph build
// from it. startRead must have run before.
engine::Node* LBReader::readDocument(bool cleanUp, const std::shared_ptr<LBAnimationManagerMap>& managers)
{
    // Counted before the header is checked, so a document that turns out unreadable uses up a
    // place too.
    ++*_documentsRead;
    if (!readHeader())
    {
        return nullptr;
    }
    // Checked whole first: nothing is made and the game hears nothing of a document that cannot be read.
    const size_t bodyStart = _stream.getBytePosition();
    if (!validateDocument())
    {
        return nullptr;
    }
    // Back to the first byte after the header, which is the string table; the header's values are
    // already stored in the reader.
    _stream.seek(bodyStart);

    if (!readStringCache() || !readSequences())
    {
        corrupt("header");
        return nullptr;
    }
    // Must be set before the node walk, since a loader may read a nested layout through this
    // reader, and that layout stores its root in the same map.
    _animationManagers = managers;

    engine::Node* node = readNodeGraph(nullptr, 0);
    if (node == nullptr || _stream.hasFailed())
    {
        // Null without a stream failure means a missing loader, a node that was not made or a
        // refused property, so the log line about corrupt records is left out.
        if (_stream.hasFailed())
        {
            corrupt("node records");
        }
        return nullptr;
    }
    (*_animationManagers)[node] = LBRetained<LBAnimationManager>(_animationManager);
    // Wipes what loaders may have left as user objects, before readNodeGraphFromData puts the
    // managers there.
    if (cleanUp)
    {
        clearUserObjects(node);
    }
    return node;
}

// ---- header, strings, sequences and keyframes ----

bool LBReader::readHeader()
{
    if (!_data || _data->isNull())
    {
        return false;
    }
    if (!_stream.readMagic())
    {
        engine::log("LBReader: not a compiled layout document (no \"nibl\" at the start)");
        return false;
    }
    const int version = _stream.readInt(false);
    if (_stream.hasFailed())
    {
        return corrupt("version");
    }
    // The match must be exact: a document one version older is refused just like one that is
    // newer.
    if (version != LB_VERSION)
    {
        engine::log("WARNING! Incompatible lbin file version (file: %d reader: %d)", version, LB_VERSION);
        return false;
    }
    // The flag changes the layout of what follows: with it set, every node record carries a
    // controller name after its class name. Both passes depend on it, so it is read before either
    // starts.
    _scriptControlled = _stream.readBool();
    if (_stream.hasFailed())
    {
        return corrupt("header");
    }
    _animationManager->_scriptControlled = _scriptControlled;
    return true;
}

// Fills the table that the rest of the document points into by index. It runs once in each pass,
// and the clear keeps the second run from doubling the entries.
bool LBReader::readStringCache()
{
    const int count = _stream.readInt(false);
    _stringCache.clear();
    for (int i = 0; i < count && !_stream.hasFailed(); ++i)
    {
        _stringCache.push_back(_stream.readUTF8());
    }
    return !_stream.hasFailed();
}

std::string LBReader::readCachedString()
{
    const int index = _stream.readInt(false);
    if (_stream.hasFailed())
    {
        return std::string();
    }
    // With five cached strings, indexes 0 to 4 are valid and 5 fails the stream. Callers get an
    // empty string and can go on reading fields, testing for failure once at the end of a record.
    if (index < 0 || static_cast<size_t>(index) >= _stringCache.size())
    {
        // The caller's record check catches it.
        _stream.markFailed();
        return std::string();
    }
    return _stringCache[static_cast<size_t>(index)];
}

// Builds the document's timelines and hands them to the animation manager. Strings must be cached
// first, as names are looked up by index. The autoplay id comes after the list and is read even
// when the list is empty.
bool LBReader::readSequences()
{
    const int count = _stream.readInt(false);
    for (int i = 0; i < count && !_stream.hasFailed(); ++i)
    {
        // Held by the handle alone until addSequence, so a failure in one of its channels frees
        // it.
        auto* sequence = new LBSequence();
        LBRetained<LBSequence> keep(sequence);
        sequence->release();
        sequence->setDuration(_stream.readFloat());
        sequence->setName(readCachedString().c_str());
        sequence->setSequenceId(_stream.readInt(false));
        // Read as a signed number, unlike the sequence's own id, and so is the autoplay id below.
        sequence->setChainedSequenceId(_stream.readInt(true));
        // Both channels are read before the sequence is added, so the manager does not get one
        // whose channels failed.
        if (!readCallbackKeyframes(sequence) || !readSoundKeyframes(sequence))
        {
            return false;
        }
        _animationManager->addSequence(sequence);
    }
    _animationManager->setAutoPlaySequenceId(_stream.readInt(true));
    return !_stream.hasFailed();
}

bool LBReader::readCallbackKeyframes(LBSequence* sequence)
{
    return readKeyframeChannel(_stream, sequence, &LBSequence::setCallbackChannel,
                               [this]()
                               {
                                   const std::string callbackName = readCachedString();
                                   const int callbackType = _stream.readInt(false);
                                   if (_scriptControlled)
                                   {
                                       // Under script control the callback is also listed as type
                                       // and name in one string: type 1 and name "onDone" become
                                       // "1:onDone".
                                       _animationManager->getKeyframeCallbacks().emplace_back(
                                           std::to_string(callbackType) + ":" + callbackName);
                                   }
                                   // The keyframe's value is a list whose order matters to its
                                   // user: the name at index 0, the type at index 1.
                                   return engine::Value(engine::ValueVector{engine::Value(callbackName),
                                                                            engine::Value(callbackType)});
                               });
}

bool LBReader::readSoundKeyframes(LBSequence* sequence)
{
    return readKeyframeChannel(_stream, sequence, &LBSequence::setSoundChannel,
                               [this]()
                               {
                                   const std::string soundFile = readCachedString();
                                   const float pitch = _stream.readFloat();
                                   const float pan = _stream.readFloat();
                                   const float gain = _stream.readFloat();
                                   // The order in the list is the order in the stream: file,
                                   // pitch, pan, gain.
                                   return engine::Value(
                                       engine::ValueVector{engine::Value(soundFile), engine::Value(pitch),
                                                           engine::Value(pan), engine::Value(gain)});
                               });
}

// Reads one keyframe of a node property: time, easing and a value whose length depends on the
// type. skipKeyframeValue must consume the same bytes for each type, so a change in one needs the
// same change in the other. The result is autoreleased.
LBKeyframe* LBReader::readKeyframe(int type)
{
    auto* keyframe = new LBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(_stream.readFloat());
    const int easingType = _stream.readInt(false);
    float easingOpt = 0.0f;
    // The option is in the stream only for easings that have one. Reading it for another easing
    // would take the first bytes of the value.
    if (easingHasOption(easingType))
    {
        easingOpt = _stream.readFloat();
    }
    keyframe->setEasingType(easingType);
    keyframe->setEasingOpt(easingOpt);

    engine::Value value;
    switch (static_cast<PropertyType>(type))
    {
    // Here these are two plain floats; the same types as ordinary properties carry a further
    // integer, as skipPropertyValue shows.
    case PropertyType::POSITION:
    case PropertyType::SCALE:
    case PropertyType::FLOAT_XY:
    {
        const float x = _stream.readFloat();
        const float y = _stream.readFloat();
        value = engine::ValueVector{engine::Value(x), engine::Value(y)};
        break;
    }
    case PropertyType::DEGREES:
        value = _stream.readFloat();
        break;
    case PropertyType::CHECK:
        value = _stream.readBool();
        break;
    case PropertyType::BYTE:
        value = _stream.readByte();
        break;
    case PropertyType::COLOR3:
    {
        const unsigned char r = _stream.readByte();
        const unsigned char g = _stream.readByte();
        const unsigned char b = _stream.readByte();
        value = engine::ValueMap{{"r", engine::Value(r)}, {"g", engine::Value(g)}, {"b", engine::Value(b)}};
        break;
    }
    case PropertyType::SPRITE_FRAME:
    {
        const std::string spriteSheet = readCachedString();
        const std::string spriteFile = readCachedString();
        engine::SpriteFrame* frame = nullptr;
        // An empty sheet name means that the frame is a picture file of its own, so the whole
        // texture becomes the frame.
        if (spriteSheet.empty())
        {
            const std::string path = _rootPath + spriteFile;
            engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
            // The name comes from the document, so it is checked before anything is loaded. A
            // refused or empty name leaves the frame null.
            engine::Texture2D* texture = (textures != nullptr && !spriteFile.empty() && isSafeFileName(path))
                                             ? textures->addImage(path)
                                             : nullptr;
            if (texture != nullptr)
            {
                const engine::Size size = texture->getContentSize();
                frame = engine::SpriteFrame::createWithTexture(
                    texture, engine::Rect(0.0f, 0.0f, size.width, size.height));
            }
        }
        else
        {
            const std::string sheet = _rootPath + spriteSheet;
            engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
            // A sheet is loaded the first time a keyframe names it and remembered under its full
            // path. If the name is refused, nothing is loaded and the frame is still looked up
            // among those already cached.
            if (_loadedSpriteSheets.find(sheet) == _loadedSpriteSheets.end() && isSafeFileName(sheet))
            {
                frames->addSpriteFramesWithFile(sheet);
                _loadedSpriteSheets.insert(sheet);
            }
            frame = frames->getSpriteFrameByName(spriteFile);
        }
        // The frame goes in as an object, not a value. The value stays null in this case, and the
        // test after the switch then leaves it unset.
        keyframe->setObject(frame);
        break;
    }
    default:
        // Other types take no bytes and leave the keyframe without a value, which agrees with the
        // default case of skipKeyframeValue.
        break;
    }
    if (!value.isNull())
    {
        keyframe->setValue(value);
    }
    return keyframe;
}

// ---- the node graph ----

engine::Node* LBReader::readNodeGraph(engine::Node* parent, int depth)
{
    // A node record runs: class name, controller name under script control, member target and
    // name, keyframes, properties, children. The steps below follow that order, since each starts
    // where the last one stopped. Null from any level ends the whole read.
    const std::string className = readCachedString();
    std::string controllerName;
    if (_scriptControlled)
    {
        controllerName = readCachedString();
    }
    const int memberVarAssignmentType = _stream.readInt(false);
    std::string memberVarAssignmentName;
    if (memberVarAssignmentType != static_cast<int>(TargetType::NONE))
    {
        memberVarAssignmentName = readCachedString();
    }
    if (_stream.hasFailed() || depth > MAX_NODE_DEPTH)
    {
        return nullptr;
    }

    NodeLoader* nodeLoader =
        _nodeLoaderLibrary != nullptr ? _nodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
    if (nodeLoader == nullptr)
    {
        engine::log("no corresponding node loader for %s", className.c_str());
        return nullptr;
    }
    // Loading a node can run game code, so the loader is held until its last use below.
    LBRetained<NodeLoader> keepLoader(nodeLoader);
    engine::Node* node = nodeLoader->loadNode(parent, this);
    if (node == nullptr)
    {
        engine::log("LBReader: the loader of %s made no node; layout not read", className.c_str());
        return nullptr;
    }
    // Nothing has the node as a child yet, so it is held here while its properties and children
    // are read.
    LBRetained<engine::Node> keepNode(node);

    // The first node made for a document becomes its root. This has to happen before the children
    // are read, as they would otherwise find no root set.
    if (_animationManager->getRootNode() == nullptr)
    {
        _animationManager->setRootNode(node);
    }
    if (_scriptControlled && node == _animationManager->getRootNode())
    {
        _animationManager->setDocumentControllerName(controllerName);
    }

    // The keyframes come first in the stream and also fill _animatedProps, so the names of the
    // animated properties are known while the loader parses the plain ones.
    if (!readNodeSequences(node) || !nodeLoader->parseProperties(node, parent, this) || _stream.hasFailed())
    {
        return nullptr;
    }
    // Declared at this level so that the embedded root stays alive to the end of the method, after
    // its placeholder has let go of it.
    LBRetained<engine::Node> embeddedRoot;
    // Asked before the node is swapped. A placeholder is not reported to listeners below, because
    // an embedded root was already reported by the nested read.
    const bool isLBFileNode = dynamic_cast<LBFile*>(node) != nullptr;
    node = adoptEmbeddedRoot(node, embeddedRoot);
    // Comes after the swap, so a member variable receives the embedded root and not its
    // placeholder.
    assignMember(memberVarAssignmentType, memberVarAssignmentName, node);
    offerCustomProperties(nodeLoader->getCustomProperties(), node);
    _animatedProps.reset();
    // Children are attached before the listener is told, so onNodeLoaded sees the complete
    // subtree. The node itself is added to its parent only after this method returns.
    if (!readChildren(node, depth))
    {
        return nullptr;
    }
    if (!isLBFileNode)
    {
        // A node that is itself a listener is told in place of the reader's listener; the two are
        // not both called.
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node))
        {
            listener->onNodeLoaded(node, nodeLoader);
        }
        else if (_nodeLoaderListener != nullptr)
        {
            _nodeLoaderListener->onNodeLoaded(node, nodeLoader);
        }
    }
    return node;
}

bool LBReader::readNodeSequences(engine::Node* node)
{
    // Keyframes of this node, per sequence.
    LBSequencePropertyMaps seqs;
    // A fresh set for each node, gathered over all its sequences. readNodeGraph drops it once the
    // properties are parsed and before the children make their own.
    _animatedProps = std::make_unique<std::set<std::string>>();
    const int numSequences = _stream.readInt(false);
    for (int i = 0; i < numSequences && !_stream.hasFailed(); ++i)
    {
        const int seqId = _stream.readInt(false);
        LBPropertyMap seqNodeProps;
        const int numProps = _stream.readInt(false);
        for (int j = 0; j < numProps && !_stream.hasFailed(); ++j)
        {
            auto* seqProp = new LBSequenceProperty();
            LBRetained<LBSequenceProperty> keepProp(seqProp);
            seqProp->release();
            seqProp->setName(readCachedString().c_str());
            seqProp->setType(_stream.readInt(false));
            _animatedProps->insert(seqProp->getName());
            const int numKeyframes = _stream.readInt(false);
            for (int k = 0; k < numKeyframes && !_stream.hasFailed(); ++k)
            {
                seqProp->addKeyframe(readKeyframe(seqProp->getType()));
            }
            // Keyed by name: if a sequence lists the same property twice, the later one replaces
            // the earlier. A repeated sequence id replaces that sequence's whole map in the same
            // way.
            seqNodeProps[seqProp->getName()] = keepProp;
        }
        seqs[seqId] = std::move(seqNodeProps);
    }
    if (_stream.hasFailed())
    {
        return false;
    }
    // A node without keyframes is not registered with the manager.
    if (!seqs.empty())
    {
        _animationManager->addNode(node, seqs);
    }
    return true;
}

engine::Node* LBReader::adoptEmbeddedRoot(engine::Node* node, LBRetained<engine::Node>& keeper)
{
    // A placeholder for another layout file gives way to that file's root, which takes its place values.
    auto* lbFile = dynamic_cast<LBFile*>(node);
    // If the nested layout could not be read, the placeholder itself stays in the tree and the
    // read goes on.
    if (lbFile == nullptr || lbFile->getLBFileNode() == nullptr)
    {
        return node;
    }
    // The handle takes its reference before the placeholder gives up its own further down; in the
    // other order the root could be freed in between.
    keeper = LBRetained<engine::Node>(lbFile->getLBFileNode());
    engine::Node* embedded = keeper.get();
    embedded->setPosition(node->getPosition());
    embedded->setRotation(node->getRotation());
    embedded->setScaleX(node->getScaleX());
    embedded->setScaleY(node->getScaleY());
    embedded->setTag(node->getTag());
    // Visibility is not copied from the placeholder: the embedded root is shown whatever the
    // placeholder's setting.
    embedded->setVisible(true);
    // readNodeSequences registered the keyframes under the placeholder, which is now leaving the
    // tree, so they are moved to the node that replaces it.
    _animationManager->moveAnimationsFromNode(node, embedded);
    lbFile->setLBFileNode(nullptr);
    return embedded;
}

engine::Ref* LBReader::getTarget(int targetType) const
{
    if (targetType == static_cast<int>(TargetType::DOCUMENT_ROOT))
    {
        return _animationManager->getRootNode();
    }
    if (targetType == static_cast<int>(TargetType::OWNER))
    {
        return _owner;
    }
    return nullptr;
}

// Hands a named node to whoever wants it. Under script control the pair goes into the document's
// or owner's lists for later use. Otherwise the target object is asked, and the reader's assigner
// steps in if it is not an assigner or declines.
void LBReader::assignMember(int assignmentType, const std::string& name, engine::Node* node)
{
    if (assignmentType == static_cast<int>(TargetType::NONE))
    {
        return;
    }
    if (_scriptControlled)
    {
        if (assignmentType == static_cast<int>(TargetType::DOCUMENT_ROOT))
        {
            // Document outlets live in the animation manager; owner outlets are kept by this
            // reader.
            _animationManager->addDocumentOutletName(name);
            _animationManager->addDocumentOutletNode(node);
        }
        else
        {
            addOwnerOutletName(name);
            addOwnerOutletNode(node);
        }
        return;
    }
    engine::Ref* target = getTarget(assignmentType);
    if (target == nullptr)
    {
        return;
    }
    bool assigned = false;
    if (auto* assigner = dynamic_cast<LBMemberVariableAssigner*>(target))
    {
        assigned = assigner->onAssignLBMemberVariable(target, name.c_str(), node);
    }
    if (!assigned && _memberVariableAssigner != nullptr)
    {
        _memberVariableAssigner->onAssignLBMemberVariable(target, name.c_str(), node);
    }
}

void LBReader::offerCustomProperties(engine::ValueMap customProperties, engine::Node* node)
{
    // A copy: an assigner may read another layout through the same loader.
    if (customProperties.empty() || _scriptControlled)
    {
        return;
    }
    // The node must itself be an assigner. If it is not, its custom properties are passed over and
    // the reader's assigner is not asked either.
    auto* assigner = dynamic_cast<LBMemberVariableAssigner*>(node);
    if (assigner == nullptr)
    {
        return;
    }
    for (const auto& property : customProperties)
    {
        // Each property is offered separately, so the node may take some and leave others to the
        // reader's assigner.
        const bool taken = assigner->onAssignLBCustomProperty(node, property.first.c_str(), property.second);
        if (!taken && _memberVariableAssigner != nullptr)
        {
            _memberVariableAssigner->onAssignLBCustomProperty(node, property.first.c_str(), property.second);
        }
    }
}

bool LBReader::readChildren(engine::Node* node, int depth)
{
    const int numChildren = _stream.readInt(false);
    for (int i = 0; i < numChildren; ++i)
    {
        if (_stream.hasFailed())
        {
            return false;
        }
        engine::Node* child = readNodeGraph(node, depth + 1);
        // One child that cannot be made fails the whole layout; there are no partial trees.
        if (child == nullptr)
        {
            return false;
        }
        node->addChild(child);
    }
    return !_stream.hasFailed();
}

// ---- validation ----

void LBReader::clearUserObjects(engine::Node* node)
{
    // Recurses through the children, so it also reaches nested layouts whose roots were adopted
    // into the tree.
    node->setUserObject(nullptr);
    for (engine::Node* child : node->getChildren())
    {
        clearUserObjects(child);
    }
}

// Validation: the same walk as the read, consuming every field, making nothing.

bool LBReader::validateCachedString(std::string* out)
{
    // Checks an index as readCachedString does, but reports the trouble through its result and
    // leaves the stream unmarked. Callers that need no text pass no string.
    const int index = _stream.readInt(false);
    if (_stream.hasFailed())
    {
        return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= _stringCache.size())
    {
        engine::log("LBReader: string index %d beyond the %zu cached strings", index, _stringCache.size());
        return false;
    }
    if (out != nullptr)
    {
        *out = _stringCache[static_cast<size_t>(index)];
    }
    return true;
}

// Moves past one keyframe value. A byte too many or too few here would make every later field of
// the document be read from the wrong place.
bool LBReader::skipKeyframeValue(int type)
{
    switch (static_cast<PropertyType>(type))
    {
    case PropertyType::POSITION:
    case PropertyType::SCALE:
    case PropertyType::FLOAT_XY:
        _stream.readFloat();
        _stream.readFloat();
        break;
    case PropertyType::DEGREES:
        _stream.readFloat();
        break;
    // One byte either way, though readKeyframe reads the first of these as a bool.
    case PropertyType::CHECK:
    case PropertyType::BYTE:
        _stream.readByte();
        break;
    case PropertyType::COLOR3:
        _stream.readByte();
        _stream.readByte();
        _stream.readByte();
        break;
    case PropertyType::SPRITE_FRAME:
        return validateCachedString() && validateCachedString();
    default:
        break;
    }
    return !_stream.hasFailed();
}

// The counterpart of skipKeyframeValue for ordinary properties, whose values can be longer. There
// is no default case: validateNode refuses types outside the range before calling it. A new type
// needs its length added here, in step with the loader code that reads it.
bool LBReader::skipPropertyValue(int type)
{
    switch (static_cast<PropertyType>(type))
    {
    // Two floats and then an integer: three fields, where the keyframe form has two.
    case PropertyType::POSITION:
    case PropertyType::SIZE:
    case PropertyType::SCALE:
        _stream.readFloat();
        _stream.readFloat();
        _stream.readInt(false);
        break;
    case PropertyType::POINT:
    case PropertyType::SECONDARY_POINT:
    case PropertyType::FLOAT_VARIANCE:
    case PropertyType::FLOAT_XY:
        _stream.readFloat();
        _stream.readFloat();
        break;
    case PropertyType::DEGREES:
    case PropertyType::FLOAT:
        _stream.readFloat();
        break;
    case PropertyType::FLOAT_SCALE:
        _stream.readFloat();
        _stream.readInt(false);
        break;
    case PropertyType::INTEGER:
    case PropertyType::INTEGER_LABELED:
        _stream.readInt(true);
        break;
    case PropertyType::CHECK:
    case PropertyType::BYTE:
        _stream.readByte();
        break;
    case PropertyType::FLIP:
        _stream.readByte();
        _stream.readByte();
        break;
    case PropertyType::COLOR3:
        _stream.readByte();
        _stream.readByte();
        _stream.readByte();
        break;
    case PropertyType::COLOR4F_VARIANCE:
        // Eight floats, one after another.
        for (int i = 0; i < 8; ++i)
        {
            _stream.readFloat();
        }
        break;
    case PropertyType::BLEND_MODE:
        _stream.readInt(false);
        _stream.readInt(false);
        break;
    case PropertyType::SPRITE_FRAME:
    case PropertyType::ANIMATION:
        return validateCachedString() && validateCachedString();
    case PropertyType::TEXTURE:
    case PropertyType::FNT_FILE:
    case PropertyType::TEXT:
    case PropertyType::FONT_TTF:
    case PropertyType::STRING:
    case PropertyType::LB_FILE:
        return validateCachedString();
    case PropertyType::BLOCK:
        if (!validateCachedString())
        {
            return false;
        }
        _stream.readInt(false);
        break;
    case PropertyType::BLOCK_CONTROL:
        if (!validateCachedString())
        {
            return false;
        }
        _stream.readInt(false);
        _stream.readInt(false);
        break;
    }
    return !_stream.hasFailed();
}

// Checks one node record and, by recursion, all those below it. It reads the fields in the order
// readNodeGraph does, so a change to the record must be made in both.
bool LBReader::validateNode(int depth)
{
    // The root has depth 0, so a node at exactly the limit passes. readNodeGraph applies the same
    // test.
    if (depth > MAX_NODE_DEPTH)
    {
        engine::log("LBReader: node records nested more than %d deep", MAX_NODE_DEPTH);
        return false;
    }
    std::string className;
    if (!validateCachedString(&className))
    {
        return corrupt("class name");
    }
    if (_scriptControlled && !validateCachedString())
    {
        return corrupt("controller name");
    }
    const int memberType = _stream.readInt(false);
    // Zero means that no name follows in the stream.
    if (memberType != 0 && !validateCachedString())
    {
        return corrupt("member name");
    }
    // An unknown class is found here, before any node exists, so a layout with one such class deep
    // inside leaves no half-built tree.
    if (_nodeLoaderLibrary == nullptr || _nodeLoaderLibrary->getNodeLoader(className.c_str()) == nullptr)
    {
        engine::log("no corresponding node loader for %s", className.c_str());
        return false;
    }
    const int numSequences = _stream.readInt(false);
    for (int i = 0; i < numSequences && !_stream.hasFailed(); ++i)
    {
        _stream.readInt(false);
        const int numProps = _stream.readInt(false);
        for (int j = 0; j < numProps && !_stream.hasFailed(); ++j)
        {
            if (!validateCachedString())
            {
                return corrupt("animated property");
            }
            const int type = _stream.readInt(false);
            const int numKeyframes = _stream.readInt(false);
            for (int k = 0; k < numKeyframes && !_stream.hasFailed(); ++k)
            {
                _stream.readFloat();
                // The easing type decides whether an option follows, by the same test that
                // readKeyframe uses.
                if (easingHasOption(_stream.readInt(false)))
                {
                    _stream.readFloat();
                }
                if (!skipKeyframeValue(type))
                {
                    return corrupt("keyframe");
                }
            }
        }
    }
    const int regular = _stream.readInt(false);
    const int extra = _stream.readInt(false);
    // Both counts are taken as unsigned and added in 64 bits, so the sum cannot overflow: two
    // counts of 4294967295 give 8589934590. Regular and extra properties have the same layout, so
    // one loop covers them.
    const int64_t properties = static_cast<int64_t>(static_cast<uint32_t>(regular)) +
                               static_cast<int64_t>(static_cast<uint32_t>(extra));
    for (int64_t i = 0; i < properties && !_stream.hasFailed(); ++i)
    {
        const int type = _stream.readInt(false);
        if (!validateCachedString())
        {
            return corrupt("property name");
        }
        // Each property has one byte between its name and its value. It plays no part in this
        // check but must be consumed.
        _stream.readByte();
        if (type < 0 || type >= PROPERTY_TYPE_COUNT)
        {
            // Its value has no known length: nothing after it in the document can be found.
            engine::log("Unexpected property type: '%d'!\n", type);
            return corrupt("property type");
        }
        if (!skipPropertyValue(type))
        {
            return corrupt("property value");
        }
    }
    const int numChildren = _stream.readInt(false);
    for (int i = 0; i < numChildren && !_stream.hasFailed(); ++i)
    {
        if (!validateNode(depth + 1))
        {
            // The inner call has logged its reason, so the levels above return without another
            // line.
            return false;
        }
    }
    if (_stream.hasFailed())
    {
        return corrupt("node record");
    }
    return true;
}

// Walks everything after the header. It fills the string table first, because every later index is
// measured against it. It needs _scriptControlled from readHeader, as that decides which fields
// the nodes have.
bool LBReader::validateDocument()
{
    if (!readStringCache())
    {
        return corrupt("string cache");
    }
    const int numSequences = _stream.readInt(false);
    for (int i = 0; i < numSequences && !_stream.hasFailed(); ++i)
    {
        _stream.readFloat();
        if (!validateCachedString())
        {
            return corrupt("sequence name");
        }
        _stream.readInt(false);
        _stream.readInt(true);
        const int callbacks = _stream.readInt(false);
        for (int k = 0; k < callbacks && !_stream.hasFailed(); ++k)
        {
            // A callback keyframe is a time, a string index and an integer, matching what
            // readCallbackKeyframes takes.
            _stream.readFloat();
            if (!validateCachedString())
            {
                return corrupt("callback keyframe");
            }
            _stream.readInt(false);
        }
        const int sounds = _stream.readInt(false);
        for (int k = 0; k < sounds && !_stream.hasFailed(); ++k)
        {
            // A sound keyframe is a time, a string index and three floats, matching
            // readSoundKeyframes.
            _stream.readFloat();
            if (!validateCachedString())
            {
                return corrupt("sound keyframe");
            }
            _stream.readFloat();
            _stream.readFloat();
            _stream.readFloat();
        }
    }
    _stream.readInt(true);
    if (_stream.hasFailed())
    {
        return corrupt("sequences");
    }
    return validateNode(0);
}

// Script-controlled lists.

// ---- owner and document bindings ----

void LBReader::addOwnerOutletName(const std::string& name)
{
    _ownerOutletNames.emplace_back(name);
}

void LBReader::addOwnerOutletNode(engine::Node* node)
{
    if (node != nullptr)
    {
        _ownerOutletNodes.emplace_back(node);
    }
}

void LBReader::addOwnerCallbackName(const std::string& name)
{
    // readNestedDocument pairs names and nodes by index, so a name and its node must be added
    // together and in the same order.
    _ownerCallbackNames.emplace_back(name);
}

void LBReader::addOwnerCallbackNode(engine::Node* node)
{
    _ownerCallbackNodes.emplace_back(node);
}

void LBReader::addOwnerCallbackControlEvents(int controlEvents)
{
    _ownerCallbackControlEvents.emplace_back(controlEvents);
}

void LBReader::addDocumentCallbackName(const std::string& name)
{
    // Document callbacks are stored in the animation manager, which is attached to the root and so
    // outlasts the reader's work. The owner's lists stay in the reader.
    _animationManager->addDocumentCallbackName(name);
}

void LBReader::addDocumentCallbackNode(engine::Node* node)
{
    _animationManager->addDocumentCallbackNode(node);
}

void LBReader::addDocumentCallbackControlEvents(int controlEvents)
{
    _animationManager->addDocumentCallbackControlEvents(controlEvents);
}

// File names.

// ---- names and paths ----

bool LBReader::endsWith(const std::string& text, const std::string& ending)
{
    // The length test comes first because the subtraction would wrap around for a text shorter
    // than the ending. For "a.lbin" the last five characters are compared, from index 1.
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string LBReader::lastPathComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "ui/menu.lbin" gives "menu.lbin"; a path without a slash comes back whole, and one that ends
    // in a slash gives an empty string.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LBReader::deletePathExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    // Cuts at the last dot, so "a.b.c" becomes "a.b". Without a dot the path is returned
    // unchanged.
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// Decides whether a name taken from a layout may be opened. It refuses an empty name, a leading
// slash, an embedded null character and any path component that is exactly "..". Other refusals
// are logged; an empty name is not.
bool LBReader::isSafeFileName(const std::string& name)
{
    if (name.empty())
    {
        return false;
    }
    bool safe = name[0] != '/' && name.find('\0') == std::string::npos;
    size_t start = 0;
    while (safe && start <= name.size())
    {
        // Both slashes separate components, so a name written with backslashes is split in the
        // same way.
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
        {
            end = name.size();
        }
        // Whole components are compared: "a/../b" yields "a" and then "..", and is refused, while
        // "a..b" is one component and passes.
        if (name.compare(start, end - start, "..") == 0)
        {
            safe = false;
        }
        // After the last component this is one past the length, which ends the loop.
        start = end + 1;
    }
    if (!safe)
    {
        engine::log("LBReader: file name '%s' from a layout refused: it leaves the resource folders",
                    name.c_str());
    }
    return safe;
}

} // namespace layoutreader
