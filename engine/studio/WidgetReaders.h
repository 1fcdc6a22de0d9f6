/*
 * Declares, through one macro, a family of reader classes that differ only in name and base class.
 * Each class gets its own getInstance, which hides the one inherited from its base, and overrides
 * the same five virtual methods. applyJsonColorProperties is not among them, so these classes all
 * inherit WidgetReader's version. The macro only declares, so a kind added to the list also needs
 * six function definitions.
 */
#pragma once

#include "engine/studio/WidgetReader.h"

namespace studio
{

// The concrete widget readers: each reads its widget kind's own properties on top of the shared ones, in
// the editor's JSON, compact and XML forms. One shared instance per kind, registered by name.
#define QX_STUDIO_WIDGET_READER(NAME, BASE)                                                                  \
    class NAME : public BASE                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* getInstance();                                                                          \
        void applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& options) override;      \
        void applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,              \
                                   const CompactJsonNode* options) override;                                 \
        FlatTableOffset buildFlatOptions(const tinyxml2::XMLElement* element,                                \
                                         flatbuffers::FlatBufferBuilder* builder) override;                  \
        void applyFlatOptions(engine::Node* node, const flatbuffers::Table* options) override;               \
        engine::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;                 \
                                                                                                             \
    protected:                                                                                               \
        NAME() = default;                                                                                    \
    };

// Order matters from LayoutReader on, because a class must be complete before another derives from
// it: LayoutReader precedes ScrollViewReader and PageViewReader, and ScrollViewReader precedes
// ListViewReader. The protected constructor lets such derived readers build their base part, while
// outside code has to go through getInstance.
QX_STUDIO_WIDGET_READER(ButtonReader, WidgetReader)
QX_STUDIO_WIDGET_READER(ImageViewReader, WidgetReader)
QX_STUDIO_WIDGET_READER(LoadingBarReader, WidgetReader)
QX_STUDIO_WIDGET_READER(CheckBoxReader, WidgetReader)
QX_STUDIO_WIDGET_READER(SliderReader, WidgetReader)
QX_STUDIO_WIDGET_READER(TextReader, WidgetReader)
QX_STUDIO_WIDGET_READER(TextAtlasReader, WidgetReader)
QX_STUDIO_WIDGET_READER(TextBMFontReader, WidgetReader)
QX_STUDIO_WIDGET_READER(TextFieldReader, WidgetReader)
QX_STUDIO_WIDGET_READER(LayoutReader, WidgetReader)
QX_STUDIO_WIDGET_READER(ScrollViewReader, LayoutReader)
QX_STUDIO_WIDGET_READER(ListViewReader, ScrollViewReader)
QX_STUDIO_WIDGET_READER(PageViewReader, LayoutReader)
#undef QX_STUDIO_WIDGET_READER

} // namespace studio
