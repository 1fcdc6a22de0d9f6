/*
 * Resolves a path or key to one shared texture, decoding on the calling thread or through a loader
 * thread. An asynchronous request passes through two queues: the main thread pushes it to
 * _asyncStructQueue, the loader decodes it and pushes an answer to _imageInfoQueue, and a
 * scheduled poll turns the front answer into a texture and calls back. Each queue has its own
 * mutex, while _textures and _asyncRefCount belong to the main thread and have none. The loader
 * has to be joined before the queues are freed.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"

#include <cstdio>

namespace engine
{

TextureCache::TextureCache() = default;

TextureCache::~TextureCache()
{
    // The Director ends the loader first; a cache dropped without that must not leave it running.
    if (_loadingThread)
        waitForQuit();
    // The map holds one reference to each texture; a texture retained elsewhere lives on after
    // this.
    for (auto& entry : _textures)
        entry.second->release();
    // The thread has been joined by now, which matters because destroying a std::thread that is
    // still joinable terminates the program.
    delete _loadingThread;
    delete _asyncStructQueue;
    delete _imageInfoQueue;
}

std::string TextureCache::getDescription() const
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "<TextureCache | Number of textures = %d>", int(_textures.size()));
    return buf;
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    // Two spellings that resolve to one file share one key and so one texture.
    const std::string key = FileUtils::getInstance()->fullPathForFilename(path);
    if (key.empty())
        return nullptr;
    auto it = _textures.find(key);
    if (it != _textures.end())
        return it->second;

    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(key))
    {
        texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithImage(image))
        {
            _textures.emplace(key, texture); // the cache keeps the creation reference
        }
        else if (texture)
        {
            // Nothing went into the map, so a later call tries the file again.
            texture->release();
            texture = nullptr;
        }
    }
    // The pixels are needed only while the texture is made, so this reference goes on success and
    // failure alike.
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    // A hit wins over the image passed in, which is then not looked at and may be null.
    auto it = _textures.find(key);
    if (it != _textures.end())
        return it->second;
    if (!image)
        return nullptr;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return nullptr;
    if (!texture->initWithImage(image))
    {
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    // The creation reference belongs to the map. This second one goes to the autorelease pool, so
    // the returned texture survives a removal from the cache until the pool is drained.
    texture->retain();
    texture->autorelease();
    return texture;
}

std::unordered_map<std::string, Texture2D*>::const_iterator TextureCache::find(const std::string& key) const
{
    // The raw key comes first because images added from memory are stored under unresolved keys;
    // the path is resolved only on a miss.
    auto it = _textures.find(key);
    if (it == _textures.end())
        it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return it;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto it = find(key);
    return it == _textures.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto it = find(key);
    if (it == _textures.end())
        return;
    // Gives up the cache's reference only, and before the erase, which invalidates the iterator.
    it->second->release();
    _textures.erase(it);
}

void TextureCache::removeAllTextures()
{
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    char line[4096];
    unsigned int totalBytes = 0;
    for (const auto& entry : _textures)
    {
        const Texture2D* tex = entry.second;
        const unsigned int bpp = tex->getBitsPerPixelForFormat();
        // Bits become bytes: 256 x 256 at 32 bpp is 2,097,152 bits or 262,144 bytes, printed as
        // 256 KB.
        const unsigned int bytes =
            unsigned(tex->getPixelsWide()) * unsigned(tex->getPixelsHigh()) * bpp / 8;
        totalBytes += bytes;
        std::snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), (unsigned long)tex->getReferenceCount(), (unsigned long)tex->getName(),
                      (unsigned long)tex->getPixelsWide(), (unsigned long)tex->getPixelsHigh(), (long)bpp,
                      (unsigned long)(bytes / 1024));
        info += line;
    }
    std::snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  (long)_textures.size(), (unsigned long)(totalBytes / 1024), totalBytes / (1024.0f * 1024.0f));
    info += line;
    return info;
}

// --- asynchronous loading ------------------------------------------------------------------------------

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    auto it = _textures.find(fullpath);
    if (it != _textures.end())
    {
        // Runs inside this call, before it returns; nothing is queued and the pending count stays
        // as it was.
        if (callback)
            callback(it->second);
        return;
    }

    // waitForQuit leaves the joined std::thread object behind, so this test covers both the first
    // request and a restart.
    if (!_loadingThread || !_loadingThread->joinable())
    {
        // The queues must exist before the thread starts, since loadImage dereferences them
        // without a check. A restart reuses them.
        if (!_asyncStructQueue)
        {
            _asyncStructQueue = new std::queue<AsyncStruct*>();
            _imageInfoQueue = new std::deque<ImageInfo*>();
        }
        // Reset while no loader runs; left true, the new loader would end as soon as it found its
        // queue empty.
        _needQuit = false;
        delete _loadingThread;
        _loadingThread = new std::thread(&TextureCache::loadImage, this);
    }

    // The poll is scheduled on the step from 0 to 1 and removed on the step back to 0, so all
    // pending requests share one schedule entry.
    if (_asyncRefCount == 0)
        Director::getInstance()->getScheduler()->schedule(schedule_selector(TextureCache::addImageAsyncCallBack),
                                                          this, 0, false);
    ++_asyncRefCount;

    auto* data = new AsyncStruct(fullpath, callback);
    {
        // Queued and signalled under the mutex the loader waits with, so no wake-up is lost.
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _asyncStructQueue->push(data);
    }
    _sleepCondition.notify_one();
}

void TextureCache::loadImage()
{
    while (true)
    {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_asyncStructQueueMutex);
            // The predicate covers spurious wake-ups as well as requests pushed before the wait
            // began.
            _sleepCondition.wait(lock, [this] { return _needQuit || !_asyncStructQueue->empty(); });
            // Quitting takes effect only on an empty queue: requests already waiting are still
            // decoded first.
            if (_asyncStructQueue->empty())
                break; // quitting with nothing left to do
            request = _asyncStructQueue->front();
            _asyncStructQueue->pop();
        }

        // A result for the same file already waiting will have put the texture in the map by the time the
        // main thread reaches this one. (The map itself is main-thread state and is not read here.)
        bool answered = false;
        {
            // With one file requested twice, the first answer carries the image and the second
            // none; the poll makes the texture from the first and finds it in the map for the
            // second. Had the first been collected already, the file is decoded again and the poll
            // drops the spare image.
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            for (const ImageInfo* info : *_imageInfoQueue)
            {
                if (info->asyncStruct->filename == request->filename)
                {
                    answered = true;
                    break;
                }
            }
        }

        auto* result = new ImageInfo();
        result->asyncStruct = request;
        if (!answered)
        {
            auto* image = new (std::nothrow) Image();
            if (image && image->initWithImageFileThreadSafe(request->filename))
            {
                result->image = image;
            }
            else
            {
                if (image)
                    image->release();
                result->failed = true;
            }
        }
        // The single loader appends answers in request order, which is what lets an answer without
        // an image rely on one ahead of it.
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _imageInfoQueue->push_back(result);
    }

    std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
    while (!_asyncStructQueue->empty())
    {
        delete _asyncStructQueue->front();
        _asyncStructQueue->pop();
    }
}

int64_t TextureCache::getNextUploadPixels()
{
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    if (_imageInfoQueue == nullptr || _imageInfoQueue->empty())
    {
        return 0;
    }
    // Looks at the front without taking it, the same answer the poll pops next. A 1024 x 512 image
    // gives 524,288; the cast widens before the multiplication.
    const ImageInfo* info = _imageInfoQueue->front();
    if (info->image == nullptr || _textures.count(info->asyncStruct->filename) != 0)
    {
        return 0;
    }
    return static_cast<int64_t>(info->image->getWidth()) * info->image->getHeight();
}

void TextureCache::addImageAsyncCallBack(float)
{
    ImageInfo* info = nullptr;
    {
        // The lock ends before the callback runs, because a callback may call the unbind methods,
        // which take this same non-recursive mutex.
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (!_imageInfoQueue || _imageInfoQueue->empty())
            return;
        info = _imageInfoQueue->front();
        _imageInfoQueue->pop_front();
    }

    AsyncStruct* request = info->asyncStruct;
    Texture2D* texture = nullptr;
    auto it = _textures.find(request->filename);
    // Another request or a synchronous load may have cached the file meanwhile; the decoded image,
    // if there is one, then goes unused.
    if (it != _textures.end())
    {
        texture = it->second;
    }
    else if (info->image)
    {
        auto* made = new (std::nothrow) Texture2D();
        if (made && made->initWithImage(info->image))
        {
            _textures.emplace(request->filename, made);
            made->retain();
            made->autorelease();
            texture = made;
        }
        else if (made)
        {
            made->release();
        }
    }

    // A failed decode, or an image no texture can be made of, answers without a callback.
    if (texture && request->callback)
        request->callback(texture);

    if (info->image)
        info->image->release();
    delete request;
    delete info;

    // Counted down after the callback: when the last callback queues a new request, the count goes
    // 1, 2, 1 and the poll stays scheduled.
    if (--_asyncRefCount == 0)
        Director::getInstance()->getScheduler()->unschedule(schedule_selector(TextureCache::addImageAsyncCallBack),
                                                            this);
}

void TextureCache::unbindImageAsync(const std::string& filename)
{
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    if (!_imageInfoQueue || _imageInfoQueue->empty())
        return;
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filename);
    for (ImageInfo* info : *_imageInfoQueue)
    {
        if (info->asyncStruct->filename == fullpath)
        {
            // The answer stays queued without its callback, so the poll still caches the texture
            // and lowers the pending count.
            info->asyncStruct->callback = nullptr;
            return;
        }
    }
}

void TextureCache::unbindAllImageAsync()
{
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    if (!_imageInfoQueue)
        return;
    for (ImageInfo* info : *_imageInfoQueue)
        info->asyncStruct->callback = nullptr;
}

void TextureCache::waitForQuit()
{
    {
        // Setting the flag under the loader's mutex keeps it from falling between the loader's
        // check and its sleep, where the signal would be missed.
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    // Blocks until the loader has worked through the requests still queued.
    if (_loadingThread && _loadingThread->joinable())
        _loadingThread->join();
    if (_loadingThread)
    {
        // Answers never collected by the main thread.
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (_imageInfoQueue)
        {
            // Each answer owns its request and one reference to its image, so all three are given
            // up together.
            for (ImageInfo* info : *_imageInfoQueue)
            {
                if (info->image)
                    info->image->release();
                delete info->asyncStruct;
                delete info;
            }
            _imageInfoQueue->clear();
        }
    }
    // Requests that will never be answered must not keep the poll scheduled on a cache about to go.
    if (_asyncRefCount > 0)
    {
        // The dropped answers can no longer count down in the poll; from 0, the next request
        // schedules it afresh.
        _asyncRefCount = 0;
        Director::getInstance()->getScheduler()->unschedule(schedule_selector(TextureCache::addImageAsyncCallBack),
                                                            this);
    }
}

} // namespace engine
