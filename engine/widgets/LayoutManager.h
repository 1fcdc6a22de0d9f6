#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <vector>

namespace engine
{
namespace ui
{

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

// Places the widget children of a layout container from their layout parameters. Managers only set
// positions, never sizes. The container makes a fresh one for every layout pass.
class LayoutManager : public Ref
{
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

// Children side by side from the left edge, each placed across by its gravity.
class LinearHorizontalLayoutManager : public LayoutManager
{
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearHorizontalLayoutManager() = default;
};

// Children stacked from the top edge, each placed across by its gravity.
class LinearVerticalLayoutManager : public LayoutManager
{
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearVerticalLayoutManager() = default;
};

// Each child against the container's edges or beside a sibling named by its parameter. A child waits for
// the sibling it names to be placed first; a chain that never resolves (a cycle, a child naming itself)
// leaves its children where they are.
class RelativeLayoutManager : public LayoutManager
{
public:
    static RelativeLayoutManager* create();
    ~RelativeLayoutManager() override;
    void doLayout(LayoutProtocol* layout) override;

protected:
    RelativeLayoutManager() = default;

private:
    void getAllWidgets(LayoutProtocol* layout);
    void clearWidgets();
    Widget* getRelativeWidget(Widget* widget);
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    int64_t _unplacedCount = 0;
    std::vector<Widget*> _widgets; // retained for the pass
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace ui
} // namespace engine
