#pragma once

#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/FrameDamage.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/StencilClipping.h"
#include "engine/widgets/LayoutProtocol.h"
#include "engine/widgets/Widget.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>

namespace engine
{

class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui
{

class LayoutManager;
class Scale9Sprite;

// The container of the widget family. It places its widget children by its layout type, paints an optional
// background (a colour or a gradient, with a nine-slice image over it), can clip everything it draws to its
// own rectangle, and chooses among its children when focus moves into or through it.
//
// Its position is its lower-left corner (anchor (0, 0)) and it keeps the size it is given.
class Layout : public Widget, public LayoutProtocol
{
public:
    enum class Type : int
    {
        ABSOLUTE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        RELATIVE = 3,
    };

    enum class ClippingType : int
    {
        STENCIL = 0,
        SCISSOR = 1,
    };

    enum class BackGroundColorType : int
    {
        NONE = 0,
        SOLID = 1,
        GRADIENT = 2,
    };

    static Layout* create();
    // The object factory's creator.
    static Ref* createInstance();

    ~Layout() override;

    // ---- Node ----
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;
    bool init() override;

    // ---- Widget ----
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    bool isLayout() const override { return true; }

    // ---- clipping ----
    virtual void setClippingEnabled(bool enabled);
    bool isClippingEnabled() const override { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // World points; cut against the nearest clipping layout above.
    const Rect& getClippingRect();

    // ---- layout ----
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const std::vector<Node*>& getLayoutElements() override { return getChildren(); }
    // Makes the next visit run a layout pass (changing a child's own size or parameter does not).
    void requestDoLayout() { _doLayoutDirty = true; }

    // ---- background image (resource type: 0 an image file, 1 a sprite-frame name) ----
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImage(const std::string& fileName, int resourceType = 0);
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(GLubyte opacity);
    GLubyte getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const std::string& getBackGroundImageFileName() const { return _backGroundImageFileName; }
    int getBackGroundImageResourceType() const { return _bgImageTexType; }
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }
    void removeBackGroundImage();

    // ---- background colour ----
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _cColor; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(GLubyte opacity);
    GLubyte getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    LayerColor* getBackGroundColorLayer() const { return _colorRender; }
    LayerGradient* getBackGroundGradientLayer() const { return _gradientRender; }

    // ---- focus ----
    // Picks the index of the child that receives focus when it moves into this layout.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findChildWidgetIndexByDistance(FocusDirection direction, Widget* baseWidget, bool farthest);
    bool isPassFocusToChild() const { return _isFocusPassing; }
    void setPassFocusToChild(bool pass) { _isFocusPassing = pass; }
    Size getLayoutAccumulatedSize() const;
    Vec2 getWorldCenterPoint(Widget* widget) const;
    float calculateNearestDistance(Widget* baseWidget) const;
    float calculateFarthestDistance(Widget* baseWidget) const;
    // The truncated distance from baseWidget's centre to the nearest (or farthest) focusable widget inside.
    float calculateDistance(Widget* baseWidget, bool farthest) const;
    int findFirstFocusEnabledWidgetIndex() const;
    Widget* getChildWidgetByIndex(int index) const;
    Widget* findFirstNonLayoutWidget() const;
    bool checkFocusEnabledChild() const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;

    // Set by the scroll views while they take over a child's touch.
    bool isInterceptingTouch() const { return _isInterceptTouch; }
    void setInterceptingTouch(bool intercept) { _isInterceptTouch = intercept; }

    // ---- touch ----
    // A layout that drags its content (the scroll and page views) follows its own touch through the
    // handle*Logic steps, except while it has taken over a child's touch; the touch's end ends that.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    Layout();

    // The drag steps; a plain layout drags nothing.
    virtual void handlePressLogic(Touch* /*touch*/) {}
    virtual void handleMoveLogic(Touch* /*touch*/) {}
    virtual void handleReleaseLogic(Touch* /*touch*/) {}
    // A child's touch seen by a layout that drags its content: the drag starts with it, takes over once the
    // touch has travelled past cancelOffset from where the child was pressed (along x only when alongX; the
    // child's press look goes), and ends with it. A child that swallows the touch keeps its end from the
    // layout's own handlers, so the take-over ends here.
    void interceptChildTouch(TouchEventType event, Widget* sender, Touch* touch, float cancelOffset,
                             bool alongX);

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackGroundImage();

    // Clipping passes and their render-time steps.
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void describeBeforeVisitScissor(DrawFootprint& footprint);

    // Focus search steps.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    // Focus lands on next, or passes into it when it is a layout.
    Widget* focusOnChild(FocusDirection direction, Widget* current, Widget* next);
    Widget* leaveAtEdge(FocusDirection direction, Widget* current);
    Widget* edgeRule(FocusDirection direction, Widget* current);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    int indexOfChild(Node* child) const;

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr; // a protected child
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    int _bgImageTexType = 0;
    Color3B _backGroundImageColor = Color3B(255, 255, 255);
    GLubyte _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;       // a protected child while the type is SOLID
    LayerGradient* _gradientRender = nullptr; // a protected child while the type is GRADIENT
    Color3B _cColor = Color3B(255, 255, 255);
    Color3B _gStartColor = Color3B(255, 255, 255);
    Color3B _gEndColor = Color3B(255, 255, 255);
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    GLubyte _cOpacity = 255;

    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr; // retained; not a child
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;

    // The layer bit and the GL state found before the stencil pass, put back after it.
    StencilClipping _stencilClipping;

    // Scissor state found before the scissor pass, put back after it.
    GLboolean _previousScissorEnabled = GL_FALSE;
    GLint _previousScissorBox[4] = {0, 0, 0, 0};
    // The same as the frame's description found it, for the command after the content.
    PixelBox _describedPrevious;
    bool _describedPreviousOn = false;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _isFocusPassing = false;
};

} // namespace ui
} // namespace engine
