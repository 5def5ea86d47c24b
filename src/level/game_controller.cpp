/*
 * Runs a mission scene from the typed objective to the result dialog. start resets the level
 * state, begins the typing and sets the timer from the build index; once the objective is hidden,
 * isstarted opens the way for pausing. A sender may name a cause with sayCause and then reports
 * through GameOverMessage, which accepts one result, freezes the state and has Createdialoge fill
 * the dialog. On a win the dialog's StarChain shows the stars in real time, since the game clock
 * is stopped by then.
 */
#include "level/game_controller.h"

#include "ads/adstest.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout.h"
#include "engine/ui/sprite.h"
#include "level/progress_store.h"
#include "level/timer.h"

namespace farm::game {

// Both tables are static and outlive a scene; start assigns the same values again, so a change
// made during one level does not reach the next.
std::vector<int> GameController::TimerPerlevel = {1000, 100, 100, 130, 1000, 100, 100, 150, 100, 100};
std::vector<int> GameController::TotalMilageperlevel = {4, 7, 10, 13, 15};

namespace {

// Bytes of the UTF-8 character starting at s[i], so a letter is never typed in halves.
size_t charLength(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 0xC3 is 110 followed by five bits, so c >> 5 is 6
  // and the letter takes 2 bytes. A byte that cannot lead a character counts as 1, so the typing
  // loop always moves on.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A character cut off at the end of the text yields only the bytes that are there.
  return std::min(n, s.size() - i);
}

}  // namespace

void LevelFlags::reset() {
  IsGamePaused = false;
  isstarted = false;
  IsGameOver = false;
  showSteering = false;
  counter = 0;
}

// Lists the same five flags as reset; a flag added to one belongs in the other.
bool LevelFlags::atReset() { return !IsGamePaused && !isstarted && !IsGameOver && !showSteering && counter == 0; }

void GameController::start() {
  counter = 0;
  isstarted = false;
  showSteering = false;
  cash = world().find("ScoreText");
  // May run before audiosource is set below, because the typing routine waits once before it plays
  // its first letter sound.
  objectiveTyping();
  environmentlight = world().find("Lights");
  environmentlight.setLabel("environmentlight (\"Lights\")");
  AudioSource& source = gameObject().addComponent<AudioSource>();
  source.rolloffMode = Rolloff::Linear;
  audiosource = &source;
  Resources& res = world().resources();
  win = res.load<AudioClip>("Sounds/win");
  buttonclick = res.load<AudioClip>("Sounds/ButtonClick");
  crashsound = res.load<AudioClip>("Sounds/crash");
  crashed = res.load<ui::Sprite>("Dialogs/crashed");
  starSound = res.load<AudioClip>("Sounds/starSound");
  IsGameOver = false;
  IsGamePaused = false;
  handled_ = 0;
  // The cause fields are static, so without this clearing a cause said in an earlier level could
  // appear in this level's dialog.
  pendingCause_.clear();
  pendingKind_ = Cause::None;
  cause_.clear();
  causeKind_ = Cause::None;
  pausebutton = PauseButton->getComponent<ui::Button>();
  pausebutton.setLabel("pausebutton (PauseButton has no Button)");
  GameObject& timerObject = world().createObject("Timer");
  t = &timerObject.addComponent<Timer>();
  t.setLabel("t");
  TimerPerlevel = {1000, 100, 100, 130, 1000, 100, 100, 150, 100, 100};
  TotalMilageperlevel = {4, 7, 10, 13, 15};
  // Mission scenes begin at build index 3, so index 3 reads entry 0 and index 12 entry 9; index 6
  // gives k = 3 and a limit of 130.
  const int k = world().buildIndex() - 3;
  if (k < 0 || k >= static_cast<int>(TimerPerlevel.size()))
    throw std::out_of_range("GameController: build index " + std::to_string(world().buildIndex()) +
                            " is not a mission scene (3 to 12); TimerPerlevel has no limit for it");
  createTimer(TimerPerlevel[static_cast<size_t>(k)]);
}

// ---- objective

void GameController::objectiveTyping() {
  showSteering = false;
  // The full text moves to message before the label is emptied; the routine and skipTyping both
  // take it from there.
  message = Message->text;
  Message->text.clear();
  startRoutine(Start_display());
}

void GameController::update() {
  // Input matters only while the objective is being typed; later presses are not looked at here.
  if (!typing_) return;
  const Input* in = world().get<Input>();
  if (!in) return;
  bool pressed = in->anyKeyDown();
  for (int b : {Input::kMouseLeft, Input::kMouseRight, Input::kMouseMiddle}) pressed = pressed || in->mouseButtonDown(b);
  // Only a touch that begins now counts, so a finger resting on the screen does not skip the text.
  for (const Touch& touch : in->touches()) pressed = pressed || touch.phase == TouchPhase::Began;
  if (pressed) skipTyping();
}

void GameController::skipTyping() {
  // A second call must not get through, or hideObjective would be scheduled twice.
  if (!typing_) return;
  // The typing routine is the controller's only one.
  stopAllRoutines();
  // The stopped routine never reaches its own ending, so its last steps are done here: clear the
  // flag, complete the text and schedule hideObjective.
  typing_ = false;
  Message->text = message;
  count = static_cast<int>(message.size());
  invoke("hideObjective", kObjectiveHold);
}

Routine GameController::Start_display() {
  typing_ = true;
  while (count < static_cast<int>(message.size())) {
    co_await WaitSeconds{kLetterDelay};
    // count is a position in bytes, not letters, so it advances by the length of the whole
    // character: 1 for a plain letter, 2 for an accented one stored in two bytes.
    const size_t n = charLength(message, static_cast<size_t>(count));
    Message->text += message.substr(static_cast<size_t>(count), n);
    count += static_cast<int>(n);
    play(type_sound);
  }
  typing_ = false;
  invoke("hideObjective", kObjectiveHold);
}

void GameController::hideObjective() {
  objective->setActive(false);
  // From here on PauseGame accepts presses; until the objective is gone it returns at once.
  isstarted = true;
  if (fader) {
    // The silage levels hand over to their fade; a scene without one just skips it.
    for (const auto& c : gameObject().components())
      if (!c->isDestroyed() && std::string_view(c->className()) == "ControlManager") {
        world().callMethod(*c, "action");
        break;
      }
  } else {
    showSteering = true;
  }
}

Timer* GameController::createTimer(int time) {
  // The duration has to be set before the timer starts. t already exists: start created it, and
  // this method only configures and returns it.
  t->SetTimeDuration(static_cast<float>(time));
  t->start();
  return t.get();
}

// ---- lights and cars

void GameController::OnandOffLights() {
  // Vehicle lights and environment light are opposites: switching the former on turns the latter
  // off, and the reverse.
  const bool on = !toggle;
  for (const auto& l : lights)
    if (Light* light = l.get()) light->setEnabled(on);
  environmentlight->setActive(!on);
  toggle = on;
}

// Moves the light switch to another vehicle. The old lights go out first, since they leave the
// list and OnandOffLights could no longer reach them; the new ones take the current toggle state.
void GameController::lendLights(GameObject& car) {
  for (const auto& l : lights)
    if (Light* light = l.get()) light->setEnabled(false);
  lights.clear();
  for (Light* l : car.getComponentsInChildren<Light>()) {
    l->setEnabled(toggle);
    lights.emplace_back(l);
  }
}

// Compares object names with the stored one and switches off each car that differs; if none
// matches, no car stays active and the light list is left as it was.
void GameController::ActiveSelectedCar() {
  const std::string chosen = ProgressStore(world()).getString(keys::Carname);
  for (const auto& ref : Cars) {
    GameObject& car = *ref;
    if (car.name() == chosen) {
      car.setActive(true);
      lights.clear();
      // Only collects the lights for the switch; unlike lendLights it leaves their on or off state
      // alone.
      for (Light* l : car.getComponentsInChildren<Light>()) lights.emplace_back(l);
    } else {
      car.setActive(false);
    }
  }
}

// ---- pause and leaving

void GameController::PauseGame() {
  // Refuses while the objective is still up and after a result, when the pause dialog would cover
  // the result dialog.
  if (IsGameOver || !isstarted) return;
  play(buttonclick);
  pausebutton->interactable = false;
  PauseDialoge->setActive(true);
  ProgressStore store(world());
  // The stored flag makes two ads take turns: 1 shows the Admob one and stores 0, 0 shows the
  // Facebook one and stores 1. Being in the store, the turn carries over to the next level.
  if (store.getInt(keys::tg1) != 0) {
    if (adstest* ads = adstest::reach("Show_Admob_InterstitialAd")) ads->Show_Admob_InterstitialAd();
    store.setInt(keys::tg1, 0);
  } else {
    if (adstest* ads = adstest::reach("ShowFacebookInterstitial")) ads->ShowFacebookInterstitial();
    store.setInt(keys::tg1, 1);
  }
  // Has to be read before the next line hides the controls; Disappear relies on it.
  controlsShownAtPause = GameControls->activeSelf();
  GameControls->setActive(false);
  IsGamePaused = true;
  world().time().setTimeScale(0);
}

void GameController::ResumeGame() {
  play(buttonclick);
  pausebutton->interactable = true;
  world().time().setTimeScale(1);
  Disappear();
}

// Closes the dialog but does not touch the time scale or the pause button; ResumeGame sets both
// before calling it.
void GameController::Disappear() {
  PauseDialoge->setActive(false);
  // Back as the pause found them: controls the level had not shown yet (the cow still
  // walking, a staging still playing) stay hidden.
  if (controlsShownAtPause) GameControls->setActive(true);
  IsGamePaused = false;
}

void GameController::RestartGame() {
  play(buttonclick);
  // Pausing and winning both leave the scale at 0, and the loaded scene would begin frozen.
  // NextButton and MainMenuButton reset it for the same reason.
  world().time().setTimeScale(1);
  world().loadScene(world().buildIndex());
}

void GameController::NextButton() {
  if (adstest* ads = adstest::reach("ShowChartboost")) ads->ShowChartboost();
  play(buttonclick);
  world().time().setTimeScale(1);
  world().loadScene(2);
}

void GameController::MainMenuButton() {
  if (adstest* ads = adstest::reach("ShowFacebookInterstitial")) ads->ShowFacebookInterstitial();
  play(buttonclick);
  world().time().setTimeScale(1);
  world().loadScene(0);
}

void GameController::CrashSoundPlay() { play(crashsound); }

// ---- results

std::string GameController::pendingCause_;
// The pending pair holds what a sender said until GameOverMessage takes it; cause_ and causeKind_
// are what the dialog shows.
Cause GameController::pendingKind_ = Cause::None;
std::string GameController::cause_;
Cause GameController::causeKind_ = Cause::None;

const char* causeIcon(Cause kind) {
  // Has no default label, so a compiler can warn when a new Cause lacks a picture.
  switch (kind) {
    case Cause::TimeUp: return "Causes/TimeUp";
    case Cause::Crash: return "Causes/Crash";
    case Cause::Traffic: return "Causes/Traffic";
    case Cause::RedLight: return "Causes/RedLight";
    case Cause::LeftFarm: return "Causes/LeftFarm";
    case Cause::None: break;
  }
  return "";
}

// Must come before the GameOverMessage it explains. A second call replaces the first.
void GameController::sayCause(Cause kind, std::string why) {
  pendingCause_ = std::move(why);
  pendingKind_ = kind;
}

Cause GameController::causeKind(int result, Cause kind, bool said) {
  if (kind != Cause::None) return kind;
  // Unsaid, the line is the id's default ("Time is up", "Crashed"); words alone come from
  // a sender of that id that did not name its kind.
  if (result == kGameOver) return said ? Cause::Crash : Cause::TimeUp;
  if (result == kCrashed) return said ? Cause::Traffic : Cause::Crash;
  return Cause::None;
}

std::string GameController::causeLine(int result, const std::string& said) {
  if (!said.empty()) return said;
  if (result == kCrashed) return "Crashed";
  if (result == kGameOver) return "Time is up";
  return {};
}

void GameController::GameOverMessage(int messageID) {
  const std::string id = std::to_string(messageID);
  // Taken and cleared before any check, so even an ignored message uses up its cause and cannot
  // pass it to a later one.
  std::string said = std::move(pendingCause_);
  const Cause saidKind = pendingKind_;
  pendingCause_.clear();
  pendingKind_ = Cause::None;
  // The range test needs the result ids to be consecutive and not 0, since 0 in handled_ means no
  // result yet.
  const bool result = messageID >= kMissionCompleted && messageID <= kCrashed;
  if (result && handled_ != 0) {
    // Senders report without looking at each other: a second completion must not add
    // another 1000, nor a loss after a win take the win's dialog while its score stays.
    Log::event("result", id + " ignored");
    return;
  }
  if (world().application().platform() == PlatformCode::Android)
    if (adstest* ads = adstest::reach("Show_Admob_InterstitialAd")) ads->Show_Admob_InterstitialAd();
  if (!result) {
    Log::event("result", id + " ignored");
    return;
  }
  Log::event("result", id);
  // Set before the dialog is built, so a further result arriving from then on is ignored.
  handled_ = messageID;
  // Settled before Createdialoge, which reads both fields. A win clears them whatever the sender
  // said.
  cause_ = messageID == kMissionCompleted ? std::string() : causeLine(messageID, said);
  causeKind_ = messageID == kMissionCompleted ? Cause::None : causeKind(messageID, saidKind, !said.empty());
  IsGameOver = true;
  t->pause();
  if (messageID == kCrashed) {
    Createdialoge(kCrashed, crashed);
  } else if (messageID == kGameOver) {
    Createdialoge(kGameOver, GameOver);
  } else {
    Createdialoge(kMissionCompleted, nullptr);
    play(win);
    // Stops the game at once on a win; a loss leaves the clock running behind the dialog.
    world().time().setTimeScale(0);
  }
  GameControls->setActive(false);
}

void GameController::Createdialoge(ResultId result, std::shared_ptr<ui::Sprite> obj) {
  GameOverDialoge->setActive(true);
  ProgressStore store(world());
  setText(TimeGameOver, "TimeGameOver", std::to_string(store.getInt(keys::Seconds, 0)) + " Sec");
  if (result == kMissionCompleted) {
    // ScoreCalculator also pays the reward, so it may run only once per win; handled_ in
    // GameOverMessage sees to that.
    setText(ScoreGameOver, "ScoreGameOver", std::to_string(ScoreCalculator()));
    const int b = world().buildIndex();
    // Raises the stored progress but never lowers it: winning at build index 5 stores 4 unless a
    // larger number is there, so replaying an early mission loses nothing.
    if (!(store.getInt(keys::levels, kLevelsDefaultAtSuccess) > b - 1)) store.setInt(keys::levels, b - 1);
    Nextbutton->setActive(b < 10);
    if (auto* chain = GameOverDialoge->getComponent<StarChain>()) chain->run();
    if (CauseText) CauseText->setActive(false);
  } else {
    if (CauseText) {
      CauseText->setActive(true);
      setText(CauseText, "CauseText", cause_);
    }
    if (CauseIcon) CauseIcon->sprite = world().resources().load<ui::Sprite>(causeIcon(causeKind_));
    setText(ScoreGameOver, "ScoreGameOver", std::to_string(store.getInt(keys::Score, 0)));
    Nextbutton->setActive(false);
    auto* image = GameOverImage->getComponent<ui::Image>();
    if (!image) throw SceneFault("GameOverImage (no Image)");
    // A missing picture is only logged; the dialog still appears.
    if (!obj) Log::event("fault", std::string("the failure picture of result ") + std::to_string(result) + " is missing");
    image->sprite = std::move(obj);
  }
  // Comes last because it counts the buttons left visible, and both branches above change
  // Nextbutton.
  centreButtons();
}

void GameController::centreButtons() {
  std::vector<ui::RectTransform*> shown;
  for (const auto& b : DialogButtons)
    if (b->activeSelf())
      if (auto* rt = b->getComponent<ui::RectTransform>()) shown.push_back(rt);
  // Also protects the size() - 1 below, which would wrap around for an empty list.
  if (shown.empty()) return;
  // Spreads the visible buttons evenly around 0: with a spacing of 200, three stand at -200, 0 and
  // 200, two at -100 and 100.
  const float left = -buttonSpacing * static_cast<float>(shown.size() - 1) / 2;
  for (size_t i = 0; i < shown.size(); ++i) shown[i]->anchoredPosition.x = left + buttonSpacing * static_cast<float>(i);
}

// Adds the mission's 1000 points to the stored score and returns the new total, so calling it
// merely to read the score would pay again.
int GameController::ScoreCalculator() {
  ProgressStore store(world());
  const int old = store.getInt(keys::Score, 0);
  const int total = old == 0 ? 1000 : addScore(old, 1000);
  store.setInt(keys::Score, total);
  return total;
}

void GameController::activeStar0() {
  // The flag makes each star show once, though it can be asked for twice: by the delayed call from
  // the star before and by StarChain.
  if (activated0) return;
  showStar(0);
  activated0 = true;
  invoke("activeStar1", 0.5f);
}

void GameController::activeStar1() {
  if (activated1) return;
  showStar(1);
  activated1 = true;
  invoke("activeStar2", 0.5f);
}

void GameController::activeStar2() {
  if (activated2) return;
  showStar(2);
  activated2 = true;
  play(win);
  world().time().setTimeScale(0);
}

void GameController::showStar(size_t i) {
  // Checked because stars is filled from the scene and may hold fewer than three.
  if (i >= stars.size()) throw SceneFault("stars[" + std::to_string(i) + "]");
  stars[i]->gameObject().setActive(true);
  play(starSound);
}

void GameController::play(const std::shared_ptr<AudioClip>& clip) { audiosource->playOneShot(clip); }

void GameController::setText(const Ref<GameObject>& holder, const char* field, std::string value) {
  auto* label = holder->getComponent<ui::Text>();
  if (!label) throw SceneFault(std::string(field) + " (no Text)");
  label->text = std::move(value);
}

// ---- star chain

void StarChain::run() {
  // Only rewinds; the stars are shown from update as the clock passes each interval.
  clock_ = 0;
  next_ = 0;
}

void StarChain::update() {
  if (!running()) return;
  // Unscaled time, because GameOverMessage sets the scale to 0 right after the chain is started.
  clock_ += world().time().unscaledDeltaTime();
  // Star n is due at interval * (n + 1): with 0.5 they come at 0.5, 1.0 and 1.5. The loop catches
  // up after a long frame, so 1.2 s at once shows two, and the tiny addend absorbs rounding just
  // short of a mark.
  while (running() && clock_ + 1e-9 >= interval * static_cast<float>(next_ + 1)) {
    GameController& c = *controller;
    const int star = next_++;
    if (star == 0) c.activeStar0();
    else if (star == 1) c.activeStar1();
    else c.activeStar2();
  }
}

// The strings passed to invoke above, hideObjective, activeStar1 and activeStar2, match names
// registered here; renaming one means changing both places.
void registerGameControllerTypes(Registry& r) {
  r.add<GameController, Behaviour>("GameController")
      .field("Message", &GameController::Message)
      .field("type_sound", &GameController::type_sound)
      .field("objective", &GameController::objective)
      .required()
      .field("PauseButton", &GameController::PauseButton)
      .required()
      .field("PauseDialoge", &GameController::PauseDialoge)
      .required()
      .field("GameControls", &GameController::GameControls)
      .required()
      .field("fader", &GameController::fader)
      .field("Cars", &GameController::Cars)
      .field("TimeGameOver", &GameController::TimeGameOver)
      .field("ScoreGameOver", &GameController::ScoreGameOver)
      .field("GameOverDialoge", &GameController::GameOverDialoge)
      .required()
      .field("GameOverImage", &GameController::GameOverImage)
      .required()
      .field("Nextbutton", &GameController::Nextbutton)
      .required()
      .field("CauseText", &GameController::CauseText)
      .field("CauseIcon", &GameController::CauseIcon)
      .field("DialogButtons", &GameController::DialogButtons)
      .field("buttonSpacing", &GameController::buttonSpacing)
      .field("GameOver", &GameController::GameOver)
      .field("stars", &GameController::stars)
      .field("text", &GameController::text)
      .field("RaceButton", &GameController::RaceButton)
      .field("Lights", &GameController::Lights)
      .field("vehicle", &GameController::vehicle)
      .method("objectiveTyping", &GameController::objectiveTyping)
      .method("hideObjective", &GameController::hideObjective)
      .method("OnandOffLights", &GameController::OnandOffLights)
      .method("ActiveSelectedCar", &GameController::ActiveSelectedCar)
      .method("PauseGame", &GameController::PauseGame)
      .method("ResumeGame", &GameController::ResumeGame)
      .method("Disappear", &GameController::Disappear)
      .method("RestartGame", &GameController::RestartGame)
      .method("NextButton", &GameController::NextButton)
      .method("MainMenuButton", &GameController::MainMenuButton)
      .method("CrashSoundPlay", &GameController::CrashSoundPlay)
      .method("GameOverMessage", &GameController::GameOverMessage)
      .method("ScoreCalculator", &GameController::ScoreCalculator)
      .method("activeStar0", &GameController::activeStar0)
      .method("activeStar1", &GameController::activeStar1)
      .method("activeStar2", &GameController::activeStar2);
  // controller is required because update dereferences it without a test.
  r.add<StarChain, Behaviour>("StarChain")
      .field("controller", &StarChain::controller)
      .required()
      .field("interval", &StarChain::interval)
      .method("run", &StarChain::run);
}

}  // namespace farm::game
