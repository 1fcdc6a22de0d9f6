#pragma once

#include "engine/controls/Control.h"
#include "engine/scene/Node.h"

class CTempleScene;

// The treasure button in the temple's top right corner: offered while the player could use stamina and a
// rewarded video is ready; pushing it asks whether to watch one for a stamina point.
class CKizunaButton : public engine::Node
{
public:
    static CKizunaButton* create();
    bool init() override;

    virtual CTempleScene* getTempleScene() const { return mpScene; }
    virtual void setScene(CTempleScene* scene) { mpScene = scene; }

    // Shows the button when the offer holds (tutorial talk 21 seen, a video ready, stamina not full); never
    // hides it.
    void updateVisibility();
    void hide();
    void onButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    // Whether the offer holds now.
    static bool isOfferOpen();

private:
    CTempleScene* mpScene = nullptr;
};
