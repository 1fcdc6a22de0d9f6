#pragma once

#include "engine/core/Ref.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine
{

class Image;
class Texture2D;

// One asynchronous request: the full path and the requester's callback.
struct AsyncStruct
{
    AsyncStruct(const std::string& fn, std::function<void(Texture2D*)> f) : filename(fn), callback(std::move(f)) {}
    std::string filename;
    std::function<void(Texture2D*)> callback;
};

// One answer of the loader thread: the request and its decoded image (null when another answer for the same
// file comes first, or when the file could not be decoded: `failed`).
struct ImageInfo
{
    AsyncStruct* asyncStruct = nullptr;
    Image* image = nullptr;
    bool failed = false;
};

// Turns image files into textures once and hands out the same texture for every later request. Keyed by the
// resolved full path, or by the caller's key for images already in memory. The Director owns the instance.
// The asynchronous path decodes on a loader thread and makes one texture per frame on the main thread.
class TextureCache : public Ref
{
public:
    TextureCache();
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The cached texture of the resolved path, else a new one from the file; null when the file cannot be
    // read, decoded or made into a texture (nothing is cached then). The cache owns the texture.
    Texture2D* addImage(const std::string& path);
    // The texture cached under the key (unresolved), else a new one from the image; null when no texture
    // can be made of it.
    Texture2D* addImage(Image* image, const std::string& key);

    // Calls back with the texture: at once when it is cached, else on a later frame. A file that cannot be
    // decoded never calls back.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();

    // The key itself, then the key resolved as a path.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();

    std::string getCachedTextureInfo() const;

    // Ends the loader thread (if any); the Director calls it before releasing the cache. A later request
    // starts a new loader.
    void waitForQuit();

    // Requests queued and not yet answered on the main thread.
    int getAsyncRefCount() const { return _asyncRefCount; }
    // The pixels of the decoded picture the poll makes a texture of next, in this frame or the next when
    // it has run already (0: none waits, or it is cached already): what that frame spends on it.
    int64_t getNextUploadPixels();

    // The main-thread poll, scheduled every frame while requests are pending.
    void addImageAsyncCallBack(float dt);

private:
    void loadImage();
    std::unordered_map<std::string, Texture2D*>::const_iterator find(const std::string& key) const;

    std::thread* _loadingThread = nullptr;
    std::queue<AsyncStruct*>* _asyncStructQueue = nullptr;
    std::deque<ImageInfo*>* _imageInfoQueue = nullptr;
    std::mutex _asyncStructQueueMutex;
    std::mutex _imageInfoMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
};

} // namespace engine
