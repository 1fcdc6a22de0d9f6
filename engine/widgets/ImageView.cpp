#include "engine/widgets/ImageView.h"

#include "engine/core/Log.h"
#include "engine/widgets/Helper.h"
#include "engine/widgets/Scale9Sprite.h"

#include <new>

namespace engine
{
namespace ui
{

namespace
{

constexpr int kRendererZOrder = -1;
constexpr int kRendererTag = -1;

} // namespace

ImageView* ImageView::create()
{
    auto* view = new (std::nothrow) ImageView();
    if (view != nullptr && view->init())
    {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView* ImageView::create(const std::string& imageFileName, int texType)
{
    auto* view = new (std::nothrow) ImageView();
    if (view != nullptr && view->init(imageFileName, texType))
    {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

std::string ImageView::getDescription() const
{
    return "ImageView";
}

bool ImageView::init()
{
    if (!Widget::init() || _imageRenderer == nullptr)
    {
        return false;
    }
    _imageTexType = 0;
    return true;
}

bool ImageView::init(const std::string& imageFileName, int texType)
{
    if (!init())
    {
        return false;
    }
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer()
{
    _imageRenderer = Scale9Sprite::create();
    if (_imageRenderer == nullptr)
    {
        log("ImageView: cannot create its renderer");
        return;
    }
    _imageRenderer->setScale9Enabled(false);
    addProtectedChild(_imageRenderer, kRendererZOrder, kRendererTag);
}

void ImageView::loadTexture(const std::string& fileName, int texType)
{
    if (fileName.empty() || (_textureFile == fileName && _imageTexType == texType))
    {
        return;
    }
    _textureFile = fileName;
    _imageTexType = texType;
    Helper::loadTextureByKind(_imageRenderer, fileName, texType, "ImageView");
    _imageTextureSize = _imageRenderer->getContentSize();
    reapplyColorAndOpacity();
    updateContentSizeWithTextureSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
    {
        return;
    }
    _scale9Enabled = enabled;
    setRendererScale9Enabled(_imageRenderer, enabled);
    adaptSizeToScale9(_scale9Enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    _capInsets = capInsets;
    if (_scale9Enabled)
    {
        _imageRenderer->setCapInsets(capInsets);
    }
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // A sliced image always keeps its custom size.
    ignoreContentAdaptUnlessScale9(ignore, _scale9Enabled, _prevIgnoreSize);
}

Node* ImageView::getVirtualRenderer()
{
    return _imageRenderer;
}

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers()
{
    if (_imageRendererAdaptDirty)
    {
        imageTextureScaleChangedWithSize();
        _imageRendererAdaptDirty = false;
    }
}

void ImageView::imageTextureScaleChangedWithSize()
{
    if (_ignoreSize)
    {
        if (!_scale9Enabled)
        {
            _imageRenderer->setScale(1.0f);
        }
    }
    else if (_scale9Enabled)
    {
        _imageRenderer->setPreferredSize(_contentSize);
    }
    else if (!stretchToContentSize(_imageRenderer, _imageRenderer->getContentSize()))
    {
        return;
    }
    _imageRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

Widget* ImageView::createCloneInstance()
{
    return ImageView::create();
}

void ImageView::copySpecialProperties(Widget* model)
{
    auto* view = dynamic_cast<ImageView*>(model);
    if (view == nullptr)
    {
        return;
    }
    _prevIgnoreSize = view->_prevIgnoreSize;
    setScale9Enabled(view->_scale9Enabled);
    loadTexture(view->_textureFile, view->_imageTexType);
    setCapInsets(view->_capInsets);
}

} // namespace ui
} // namespace engine
