#pragma once

#include "game/common/CTimer.h"
#include "game/common/SoundEffect.h"
#include "game/ui/CWindowBase.h"

#include <functional>
#include <string>
#include <vector>

class CMovableCharacter;
class CTalkWindowLayer;

// The one dialogue window of the game: shows a talk's steps one after another, typing each text out with a
// blip per character, optionally bringing a character on screen first (the goddess from above, anyone else
// from the left) and taking it away after the last step; then shrinks away, runs the opener's completion and
// removes itself. It swallows every touch while it is open.
//
//     CTalkWindow* window = CTalkWindow::createOnRunningScene();
//     window->setup(303, steps, [] { ... });
//     window->show(true);
class CTalkWindow : public CWindowBase
{
public:
    // One step: who speaks, what (UTF-8, "\n" and "<username>" allowed), and what runs when it starts.
    class CMessageUnit
    {
    public:
        CMessageUnit(std::string speaker, std::string text, std::function<void()> callback)
            : mSpeaker(std::move(speaker)), mText(std::move(text)), mCallback(std::move(callback))
        {
        }

        std::string mSpeaker;
        std::string mText;
        std::function<void()> mCallback;
    };

    enum class State
    {
        None = 0,
        CharacterMoving = 1,
        Typing = 2,
        Waiting = 3,
    };

    enum class SpeakerKind
    {
        Other = 0,
        Guide = 1,
        Goddess = 2,
    };

    static constexpr unsigned kCharacterNone = 0;
    static constexpr unsigned kCharacterGoddess = 302;
    static constexpr unsigned kCharacterGuide = 303;
    static constexpr float kTypingInterval = 0.03f;
    static constexpr int kHaloTag = 100;
    // The blip of each typed character.
    static constexpr SoundEffect kTalkSound = SoundEffect::kTalk2;

    ~CTalkWindow() override;

    static CTalkWindow* create();
    // Created and added to the running scene's HUD, or to the scene when it has none.
    static CTalkWindow* createOnRunningScene();
    bool init() override;

    void setup(unsigned characterId, const std::vector<CMessageUnit>& steps,
               std::function<void()> completion);
    void setup(unsigned characterId, const CMessageUnit& step, std::function<void()> completion);
    void setFadeVisible(bool visible);
    void show(bool animated);

    // Called by the layer when its show animation has ended.
    void start();
    void appearCharacter(unsigned characterId);
    void disappearCharacter();
    void showNextMessage();
    void next();
    void update(float dt) override;

    void appearHalo();
    void disappearHalo();
    void rotateHalo();
    void pulseHalo();

    // The completion, once; then the window leaves its parent. Called by the layer's dismissal.
    void finish();

    State getState() const { return mState; }
    SpeakerKind getSpeakerKind() const { return mSpeakerKind; }
    unsigned getNextStepIndex() const { return mNextStep; }
    unsigned getTypedCount() const { return mTypedCount; }
    const std::vector<CMessageUnit>& getSteps() const { return mSteps; }
    CTalkWindowLayer* getLayer() const { return mpLayer; }
    CMovableCharacter* getCharacter() const { return mpCharacter; }

    static SpeakerKind speakerKindOf(const std::string& speaker);

private:
    CTalkWindow() = default;

    bool isLastStep() const { return mNextStep >= mSteps.size(); }

    CTalkWindowLayer* mpLayer = nullptr;
    std::vector<CMessageUnit> mSteps;
    unsigned mNextStep = 0;
    std::function<void()> mCompletion;
    State mState = State::None;
    unsigned mTypedCount = 0;
    CTimer mTypingTimer;
    CMovableCharacter* mpCharacter = nullptr;
    unsigned mCharacterId = 0;
    SpeakerKind mSpeakerKind = SpeakerKind::Other;
    bool mFinished = false;
};
