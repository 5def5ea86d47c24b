// The level controller: the `GameController` on "Main Camera" of every mission scene. It
// prepares the scene, types the objective, creates the mission timer with the level's
// limit, runs pause / resume / restart / next / main menu, switches the lights, and
// handles the results ("GameOverMessage": 1 completed, 2 game over, 3 crashed) with the
// result dialog, score, unlocking and stars.
//
// The class-wide level flags outlive scene loads and are reset by the start of every
// mission scene; most of the game's behaviours read them each frame. Sounds are one-shots
// on the audio source the controller adds to its own object. Times are scaled seconds
// except the star sequence, which runs on unscaled time because success stops the clock.
//
// Must not touch: other behaviours' state, apart from the timer it owns and the optional
// ControlManager on its own object, which it calls by name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"

namespace farm {
class Registry;
class AudioClip;
class AudioSource;
class Light;
namespace ui {
class Text;
class Image;
class Button;
class Sprite;
struct PointerEventData;
}  // namespace ui
}  // namespace farm

namespace farm::game {

class Timer;

// The result ids of "GameOverMessage".
enum ResultId : int { kMissionCompleted = 1, kGameOver = 2, kCrashed = 3 };

// What ended the level, for the failure dialog's icon beside the cause line. `None`: the
// sender said only words; the icon then follows the result id.
enum class Cause : int { None, TimeUp, Crash, Traffic, RedLight, LeftFarm };
// The icon's resource path for `kind` ("Causes/TimeUp").
const char* causeIcon(Cause kind);

// The level's class-wide flags, read across the game as GameController's (which inherits
// them). Held in one place so a scene load resets them all and the tests can check that none
// is left set.
struct LevelFlags {
  static inline bool IsGamePaused = false;
  static inline bool isstarted = false;
  static inline bool IsGameOver = false;
  static inline bool showSteering = false;
  static inline int counter = 0;

  // As a scene starts: not paused, not started, not over, no wheel, car 0.
  static void reset();
  // Whether every flag is as reset() leaves it.
  static bool atReset();
};

class GameController final : public Behaviour, public LevelFlags {
 public:
  using DisableGuiEvent = std::function<void()>;

  // Time limit in seconds by level index (build index - 3).
  static std::vector<int> TimerPerlevel;
  static std::vector<int> TotalMilageperlevel;

  static constexpr float kLetterDelay = 0.1f;
  static constexpr float kObjectiveHold = 7.0f;

  // ---- objective, pause, controls (editor unless noted)
  Ref<ui::Text> Message;
  std::string message;  // code: the objective captured at start
  int count = 0;        // code: bytes of `message` typed so far
  std::shared_ptr<AudioClip> type_sound;
  Ref<GameObject> objective;
  Ref<GameObject> PauseButton;
  Ref<ui::Button> pausebutton;  // code
  Ref<GameObject> PauseDialoge;
  Ref<GameObject> GameControls;
  bool controlsShownAtPause = true;  // code: whether the pause hid shown controls
  bool fader = false;
  Ref<Timer> t;                                                        // code
  Ref<AudioSource> audiosource;                                        // code
  std::shared_ptr<AudioClip> buttonclick, crashsound, win, starSound;  // code
  std::shared_ptr<ui::Sprite> crashed;                                 // code
  std::vector<Ref<GameObject>> Cars;
  std::vector<Ref<Light>> lights;    // code
  bool toggle = false;               // code: the car lights are on
  Ref<GameObject> environmentlight;  // code: "Lights"
  Ref<GameObject> cash;              // code: "ScoreText"

  // ---- result dialog
  Ref<GameObject> TimeGameOver;
  Ref<GameObject> ScoreGameOver;
  Ref<GameObject> GameOverDialoge;
  Ref<GameObject> GameOverImage;
  Ref<GameObject> Nextbutton;
  // Optional: the failure dialog's line that says why the level ended (time up, a crash,
  // a traffic car, a red light), and the icon beside it. A scene without them shows none.
  Ref<GameObject> CauseText;
  Ref<ui::Image> CauseIcon;
  // Optional: the dialog's row of buttons, centred on the dialog whichever of them show.
  std::vector<Ref<GameObject>> DialogButtons;
  float buttonSpacing = 140;
  std::shared_ptr<ui::Sprite> GameOver;
  std::vector<Ref<ui::Image>> stars;
  bool activated0 = false, activated1 = false, activated2 = false;

  // ---- declared for the scenes, read by nothing
  DisableGuiEvent disableguiEvent;
  std::vector<std::function<void(const ui::PointerEventData&)>> onPointerDown;
  Ref<ui::Text> text;
  Ref<ui::Button> RaceButton;
  Ref<ui::Button> Lights;
  Ref<GameObject> vehicle;

  void start() override;
  // A tap, a click or a key while the objective types shows all of it at once (skipTyping).
  void update() override;

  void objectiveTyping();
  Routine Start_display();
  // Ends the typing where it is: the whole objective shows, and the 7 s hold starts now.
  void skipTyping();
  bool typing() const { return typing_; }
  void hideObjective();
  Timer* createTimer(int time);
  void OnandOffLights();
  void ActiveSelectedCar();
  // The light button's lights become `car`'s own, in the state the button left the lights
  // in; the lights it had before go off (a parked car's headlights).
  void lendLights(GameObject& car);
  void PauseGame();
  void ResumeGame();
  void Disappear();
  void RestartGame();
  void NextButton();
  void MainMenuButton();
  void CrashSoundPlay();

  // One result per play: once a result is handled, later ones are logged as ignored and
  // change nothing.
  void GameOverMessage(int messageID);
  // Fills the dialog for `result`; `obj` is the failure's picture (none on success). The
  // result id decides success, so a missing picture never turns a loss into a win.
  void Createdialoge(ResultId result, std::shared_ptr<ui::Sprite> obj);
  int ScoreCalculator();
  void activeStar0();
  void activeStar1();
  void activeStar2();

  // The result handled in this play of the level, 0 until one is.
  int handledResult() const { return handled_; }

  // Why the next result is sent, said by its sender just before sending it ("Time is up").
  // Only shown: the result's rules do not read it. Each result takes the cause said for it
  // and clears it, handled or not, so a later sender that says none shows its id's default.
  static void sayCause(std::string why) { sayCause(Cause::None, std::move(why)); }
  static void sayCause(Cause kind, std::string why);
  static const std::string& lastCause() { return cause_; }
  static Cause lastCauseKind() { return causeKind_; }
  // The line the failure dialog shows for `result` with `said` as its sender's cause.
  static std::string causeLine(int result, const std::string& said);
  // The icon's kind for `result` when its sender said `kind` (with words or without).
  static Cause causeKind(int result, Cause kind, bool said);

 private:
  void play(const std::shared_ptr<AudioClip>& clip);
  void setText(const Ref<GameObject>& holder, const char* field, std::string value);
  void showStar(size_t i);
  int handled_ = 0;
  void centreButtons();
  bool typing_ = false;
  static std::string pendingCause_;  // said for the result on its way
  static Cause pendingKind_;
  static std::string cause_;  // of the handled result
  static Cause causeKind_;
};

// Shows the stars of the success dialog one after another, `interval` unscaled seconds
// apart, by calling activeStar0, 1 and 2 of `controller`. It sits on the result dialog;
// the controller runs it when it fills the dialog for a success.
class StarChain final : public Behaviour {
 public:
  Ref<GameController> controller;
  float interval = 0.5f;

  void run();
  void update() override;
  bool running() const { return next_ < 3; }

 private:
  double clock_ = 0;
  int next_ = 3;
};

// Resets the level flags at every scene load, menus included, so a level left paused or
// lost leaves no flag behind for the scene after it (the menu's backdrop crops read the
// pause flag). A mission's controller resets them again at its start.
class LevelFlagsAtLoad final : public Subsystem {
 public:
  void sceneLoaded(World&) override { LevelFlags::reset(); }
  // No level outlives its world: the next world starts from clean flags.
  ~LevelFlagsAtLoad() override { LevelFlags::reset(); }
};

void registerGameControllerTypes(Registry& r);

}  // namespace farm::game
