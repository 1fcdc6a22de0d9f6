#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Data.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/layoutreader/LBByteStream.h"
#include "engine/layoutreader/LBRetained.h"
#include "engine/math/Geometry.h"

namespace engine
{
class Node;
}

namespace layoutreader
{

class LBAnimationManager;
class LBKeyframe;
class LBMemberVariableAssigner;
class LBSequence;
class LBSelectorResolver;
class NodeLoader;
class NodeLoaderLibrary;
class NodeLoaderListener;

// Every document root of one read (the top document and its nested ones) with its timeline manager.
using LBAnimationManagerMap = std::unordered_map<engine::Node*, LBRetained<LBAnimationManager>>;

// Turns one compiled layout document into a tree of nodes: each node record is made by the loader registered
// for its class name, its properties are handed to that loader, its timelines go to the document's timeline
// manager, and the object the document is loaded for hears of members, custom properties, selectors and
// loaded nodes. Made for one read and released afterwards.
//
// A document is checked whole (structure, string indices, class names, nesting depth) before anything is
// made, so a corrupt or truncated file is refused with a log line and no call into the game.
class LBReader : public engine::Ref
{
public:
    // Node records deeper than this, and nested documents deeper than the next, are refused.
    static constexpr int MAX_NODE_DEPTH = 64;
    static constexpr int MAX_NESTED_DOCUMENTS_DEPTH = 8;
    // Documents one top-level read may open in all (nested ones included).
    static constexpr int MAX_DOCUMENTS_PER_READ = 256;

    LBReader(NodeLoaderLibrary* library, LBMemberVariableAssigner* assigner = nullptr,
             LBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    // A reader for a document nested in the given reader's document.
    explicit LBReader(LBReader* reader);
    ~LBReader() override;

    virtual bool init();

    // The document of that name; ".lbin" is appended unless the name ends with it. Null when it cannot be
    // read (no file, not a layout, corrupt).
    engine::Node* readNodeGraphFromFile(const char* fileName);
    engine::Node* readNodeGraphFromFile(const char* fileName, engine::Ref* owner);
    engine::Node* readNodeGraphFromFile(const char* fileName, engine::Ref* owner,
                                        const engine::Size& parentSize);
    engine::Node* readNodeGraphFromData(std::shared_ptr<engine::Data> data, engine::Ref* owner,
                                        const engine::Size& parentSize);

    // Stream reads for the loaders (encodings of the format).
    int readInt(bool isSigned) { return _stream.readInt(isSigned); }
    float readFloat() { return _stream.readFloat(); }
    unsigned char readByte() { return _stream.readByte(); }
    bool readBool() { return _stream.readBool(); }
    std::string readUTF8() { return _stream.readUTF8(); }
    // An index beyond the string cache marks the document corrupt and gives "".
    std::string readCachedString();
    bool hasFailed() const { return _stream.hasFailed(); }

    LBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(LBAnimationManager* manager);
    const std::shared_ptr<LBAnimationManagerMap>& getAnimationManagers() const { return _animationManagers; }
    void setAnimationManagers(const std::shared_ptr<LBAnimationManagerMap>& managers)
    {
        _animationManagers = managers;
    }
    engine::Ref* getOwner() const { return _owner; }
    // What a member or a callback of the given target type binds to: the document root, the owner, or null.
    engine::Ref* getTarget(int targetType) const;
    const std::string& getRootPath() const { return _rootPath; }
    void setRootPath(const std::string& rootPath) { _rootPath = rootPath; }
    // Names animated on the node being read; null outside a node record.
    const std::set<std::string>* getAnimatedPropertyNames() const { return _animatedProps.get(); }
    std::set<std::string>& getLoadedSpriteSheets() { return _loadedSpriteSheets; }
    LBSelectorResolver* getSelectorResolver() const { return _selectorResolver; }
    LBMemberVariableAssigner* getMemberVariableAssigner() const { return _memberVariableAssigner; }
    NodeLoaderListener* getNodeLoaderListener() const { return _nodeLoaderListener; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _nodeLoaderLibrary; }
    bool isScriptControlled() const { return _scriptControlled; }
    static float getResolutionScale();

    // Reads the nested document of that (already resolved) file name for a node whose container has the given
    // size; starts its auto-play sequence. Null when it cannot be read.
    engine::Node* readNestedDocument(const std::string& fileName, const engine::Size& containerSize);

    // Script-controlled documents.
    void addOwnerOutletName(const std::string& name);
    void addOwnerOutletNode(engine::Node* node);
    void addOwnerCallbackName(const std::string& name);
    void addOwnerCallbackNode(engine::Node* node);
    void addOwnerCallbackControlEvents(int controlEvents);
    engine::ValueVector getOwnerOutletNames() const { return _ownerOutletNames; }
    engine::ValueVector getOwnerCallbackNames() const { return _ownerCallbackNames; }
    const engine::ValueVector& getOwnerCallbackControlEvents() const { return _ownerCallbackControlEvents; }
    const std::vector<LBRetained<engine::Node>>& getOwnerOutletNodes() const { return _ownerOutletNodes; }
    const std::vector<LBRetained<engine::Node>>& getOwnerCallbackNodes() const { return _ownerCallbackNodes; }
    const std::vector<LBRetained<engine::Node>>& getNodesWithAnimationManagers() const
    {
        return _nodesWithAnimationManagers;
    }
    const std::vector<LBRetained<LBAnimationManager>>& getAnimationManagersForNodes() const
    {
        return _animationManagersForNodes;
    }
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(engine::Node* node);
    void addDocumentCallbackControlEvents(int controlEvents);

    static bool endsWith(const std::string& text, const std::string& ending);
    static std::string lastPathComponent(const std::string& path);
    static std::string deletePathExtension(const std::string& path);
    // File names from a document stay inside the resource folders: no absolute path, no ".." segment.
    static bool isSafeFileName(const std::string& name);

private:
    engine::Node* readDocument(bool cleanUp, const std::shared_ptr<LBAnimationManagerMap>& managers);
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    bool readCallbackKeyframes(LBSequence* sequence);
    bool readSoundKeyframes(LBSequence* sequence);
    engine::Node* readNodeGraph(engine::Node* parent, int depth);
    // The steps of one node record, in file order.
    bool readNodeSequences(engine::Node* node);
    engine::Node* adoptEmbeddedRoot(engine::Node* node, LBRetained<engine::Node>& keeper);
    void assignMember(int assignmentType, const std::string& name, engine::Node* node);
    void offerCustomProperties(engine::ValueMap customProperties, engine::Node* node);
    bool readChildren(engine::Node* node, int depth);
    LBKeyframe* readKeyframe(int type);
    void clearUserObjects(engine::Node* node);
    void startRead(const std::shared_ptr<engine::Data>& data, engine::Ref* owner);
    // Structural check of the whole document from the current position; logs what is wrong.
    bool validateDocument();
    bool validateNode(int depth);
    bool validateCachedString(std::string* out = nullptr);
    bool skipPropertyValue(int type);
    bool skipKeyframeValue(int type);
    bool corrupt(const char* what);

    std::shared_ptr<engine::Data> _data;
    LBByteStream _stream;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    engine::Ref* _owner = nullptr;
    LBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<LBAnimationManagerMap> _animationManagers;
    std::unique_ptr<std::set<std::string>> _animatedProps;
    NodeLoaderLibrary* _nodeLoaderLibrary = nullptr;
    LBMemberVariableAssigner* _memberVariableAssigner = nullptr;
    LBSelectorResolver* _selectorResolver = nullptr;
    NodeLoaderListener* _nodeLoaderListener = nullptr;
    engine::ValueVector _ownerOutletNames;
    std::vector<LBRetained<engine::Node>> _ownerOutletNodes;
    std::vector<LBRetained<engine::Node>> _nodesWithAnimationManagers;
    std::vector<LBRetained<LBAnimationManager>> _animationManagersForNodes;
    engine::ValueVector _ownerCallbackNames;
    std::vector<LBRetained<engine::Node>> _ownerCallbackNodes;
    engine::ValueVector _ownerCallbackControlEvents;
    std::string _rootPath;
    bool _scriptControlled = false;
    int _nestingDepth = 0;
    // Documents opened by the whole read, shared with nested readers.
    std::shared_ptr<int> _documentsRead;
};

} // namespace layoutreader
