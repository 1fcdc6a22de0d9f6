#pragma once

#include "engine/studio/ReaderSupport.h"
#include "engine/widgets/Layout.h"

namespace studio
{

// What the panel, scroll, list and page view readers share: the panel part of their XML elements and of
// their option tables (all four tables begin with the same twelve fields).
struct PanelXml
{
    bool clip = false;
    bool scale9 = false;
    int colorType = 0;
    int opacity = 255;
    flat::FlatColor bg{255, 0, 0, 0};
    flat::FlatColor start{255, 0, 0, 0};
    flat::FlatColor end{255, 0, 0, 0};
    flat::FlatVec2 vector{0, -0.5f};
    flat::FlatRect insets{0, 0, 0, 0};
    flat::FlatSize scale9Size{0, 0};
    flat::FlatSize innerSize{200, 300};
    flatbuffers::Offset<flat::FlatResourceData> image;

    void read(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder);
};

void setPanelColorType(engine::ui::Layout* panel, int type);

// Steps before the shared widget options: clipping, background colours and image, the node's own colour.
template <typename Options> void applyPanelHead(engine::ui::Layout* panel, const Options* o)
{
    panel->setClippingEnabled(o->clipEnabled());
    panel->setBackGroundImageScale9Enabled(o->backGroundScale9Enabled());
    if (const auto* v = o->colorVector())
        panel->setBackGroundColorVector(engine::Vec2(v->x(), v->y()));
    setPanelColorType(panel, o->colorType());
    auto rgb = [](const flat::FlatColor* c)
    { return c ? engine::Color3B(c->r(), c->g(), c->b()) : engine::Color3B(); };
    panel->setBackGroundColor(rgb(o->bgStartColor()), rgb(o->bgEndColor()));
    panel->setBackGroundColor(rgb(o->bgColor()));
    panel->setBackGroundColorOpacity(o->bgColorOpacity());
    loadFlatResource(o->backGroundImageData(),
                     [panel](const std::string& p, int t) { panel->setBackGroundImage(p, t); });
    if (const auto* widgetOptions = o->widgetOptions())
    {
        if (widgetOptions->color())
            panel->setColor(rgb(widgetOptions->color()));
        panel->setOpacity(widgetOptions->alpha());
    }
}

// The size step after the shared widget options.
template <typename Options> void applyPanelSize(engine::ui::Layout* panel, const Options* o)
{
    const auto* widgetOptions = o->widgetOptions();
    if (o->backGroundScale9Enabled())
    {
        if (const auto* r = o->capInsets())
            panel->setBackGroundImageCapInsets(engine::Rect(r->x(), r->y(), r->width(), r->height()));
        if (const auto* s = o->scale9Size())
            panel->setContentSize(engine::Size(s->width(), s->height()));
    }
    else if (!panel->isIgnoreContentAdaptWithSize() && widgetOptions && widgetOptions->size())
    {
        panel->setContentSize(engine::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
}

} // namespace studio
