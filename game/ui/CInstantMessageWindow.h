#pragma once

#include "engine/scene/Node.h"
#include "game/savedata/SavedataLoadReport.h"

#include <string>

namespace engine
{
class Label;
namespace ui
{
class Scale9Sprite;
}
} // namespace engine

// The toast: a one-line message that pops up near the top of the screen for a while and removes itself. It
// takes no touches; several may be on screen at once.
class CInstantMessageWindow : public engine::Node
{
public:
    // Seconds of the pop in and of the pop out.
    static constexpr float kPopSeconds = 0.1f;

    static CInstantMessageWindow* create();
    bool init() override;

    // A toast on the running scene at y (0 or less: 240 points below the top), lowered by the banner ad's
    // height, shown for `seconds` between its pop in and pop out.
    static CInstantMessageWindow* show(const std::string& text, float y, float seconds);
    // A toast added to the running scene's HUD, or to the scene when it has none.
    static CInstantMessageWindow* createOnRunningScene();

    // Places the toast at (320, y), sets the text and runs the pop in, the wait, the pop out and the removal.
    void start(const std::string& text, float y, float seconds);

    // What the player is told when progress cannot be saved: the cause when the system named it.
    static constexpr const char* kSaveFailedText = "无法保存进度";
    static constexpr const char* kSaveFailedNoSpaceText = "无法保存进度：存储空间不足";
    static constexpr const char* kSaveFailedNotWritableText = "无法保存进度：存储不可写入";
    static const char* getSaveFailedText(SaveFailureCause cause);
    // From now on a save that cannot be written shows its getSaveFailedText, once per run of failed saves,
    // on the first game scene that runs (the application does it at start).
    static void installSaveFailureNotice();

    engine::ui::Scale9Sprite* getBackground() const { return mpBackground; }
    engine::Label* getLabel() const { return mpLabel; }

private:
    engine::ui::Scale9Sprite* mpBackground = nullptr;
    engine::Label* mpLabel = nullptr;
};
