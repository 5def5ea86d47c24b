// The World: the live scene's objects, the clocks, the frame loop, delayed calls, named
// messages, waiting routines, scene loading by build index, and the engine services
// (input, physics, UI, audio, rendering ...) plugged in as Subsystems.
//
// One frame, in this order (runFrame; pinned by the frame-order test):
//   1. input            subsystems' beginFrame (devices, injected scripts, pointer events)
//   2. physics          0..5 steps of 0.02 s of scaled time; each: behaviours' physicsStep,
//                       then subsystems' physicsStep (world step, then trigger/contact events)
//   3. update           behaviours' update
//   4. calls            delayed calls, then waiting routines, that are due
//   5. late update      behaviours' lateUpdate, then subsystems' lateUpdate
//   6. render           subsystems' render
//   7. gui              subsystems' guiBegin, behaviours' gui, subsystems' guiEnd
//   8. end of frame     deferred destroys, then a requested scene load; subsystems' endFrame
// Pending starts run before each of 2, 3, 5 and 7 (and before any physics callback).
//
// Time: a global time scale; at 0 the scaled frame time is 0, no physics step runs and
// delayed calls and routines stand still, while update and gui still run.
// Suspension (a full-screen ad over the game, as a phone pauses the game's activity) stops
// more: while suspended the clocks stand still (scaled and unscaled), and steps 2 to 5 and
// the behaviours' gui do not run; subsystems still get every hook, so input, pointer events
// on what covers the game, drawing and scene loads go on. Held pointers cancel when it begins. Clocks are kept
// in double precision and handed out as floats where game code reads floats. The first
// frame of a scene is frame 0 at time 0 of that scene's clock.
//
// Everything runs on one thread. Objects are owned here; see object.h for lifetimes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"

namespace farm {

class World;

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr int kMaxStepsPerFrame = 5;

  // Scaled seconds of this frame; inside a physics step, the fixed step.
  float deltaTime() const { return inStep_ ? kFixedDeltaTime : static_cast<float>(delta_); }
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
  float timeScale() const { return scale_; }
  // Negative or non-finite scales are refused (kept at the old value, with a warning).
  void setTimeScale(float scale);
  // Scaled seconds since the current scene loaded.
  float timeSinceLevelLoad() const { return static_cast<float>(sinceLoad_); }
  double timeSinceLevelLoadAsDouble() const { return sinceLoad_; }
  // Scaled and unscaled seconds since the game started.
  double time() const { return scaled_; }
  double unscaledTime() const { return unscaled_; }
  // Frames since the game started; frames since the scene loaded (0 in its first frame).
  long long frameCount() const { return frames_; }
  long long frameInScene() const { return sceneFrames_; }

 private:
  friend class World;
  float scale_ = 1.0f;
  double delta_ = 0, unscaledDelta_ = 0;
  double scaled_ = 0, unscaled_ = 0, sinceLoad_ = 0;
  double stepAccumulator_ = 0;
  long long frames_ = 0, sceneFrames_ = 0;
  bool inStep_ = false;
};

// Pixels of the game's view (window or headless), origin bottom left.
struct Screen {
  int width = 1280;
  int height = 720;
};

// Running platform codes, as the game reads them.
enum class PlatformCode : int { DesktopEditor = 0, Android = 11, Linux = 13 };

// Quitting, the running platform, opening an address.
class Application {
 public:
  PlatformCode platform() const { return platform_; }
  int platformCode() const { return static_cast<int>(platform_); }
  void setPlatform(PlatformCode p) { platform_ = p; }
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Opens an http(s) or market address with the desktop's opener, as an argument vector
  // (never through a shell). Other schemes are refused. Returns whether it was handed over.
  // The opener is waited for without blocking, once a frame (reapOpeners), so none is left
  // a zombie.
  bool openURL(std::string_view url);
  void reapOpeners();
  size_t openersRunning() const { return openers_.size(); }
  // What openURL handed over (tests read it; the headless app does not launch anything).
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void setLaunchesOpener(bool on) { launchOpener_ = on; }
  // The program handed the address ("xdg-open"); a test can name one that exits at once.
  void setOpenerProgram(std::string program) { opener_ = std::move(program); }

 private:
  PlatformCode platform_ = PlatformCode::DesktopEditor;
  bool quitRequested_ = false;
  bool launchOpener_ = false;
  std::vector<std::string> opened_;
  std::vector<int> openers_;  // process ids not yet reaped
  std::string opener_ = "xdg-open";
};

// An engine service with hooks into the frame (see the order above). All optional.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void beginFrame(World&) {}
  virtual void physicsStep(World&, float dt) { (void)dt; }
  virtual void lateUpdate(World&) {}
  virtual void render(World&) {}
  virtual void guiBegin(World&) {}
  virtual void guiEnd(World&) {}
  virtual void endFrame(World&) {}
  // Before the old scene's objects are destroyed, and after the new one is made.
  virtual void sceneUnloading(World&) {}
  virtual void sceneLoaded(World&) {}
  // The world was suspended or resumed (World::setSuspended).
  virtual void suspendChanged(World&, bool suspended) { (void)suspended; }
};

// Where scenes come from: the build order and the scene files (engine/scene provides it).
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual int sceneCount() const = 0;
  virtual std::string sceneName(int buildIndex) const = 0;
  virtual int indexOf(std::string_view name) const = 0;  // -1 if none
  // The file the build lists at this index ("" when the source has no files), so the game
  // can tell a placeholder row from a built scene.
  virtual std::string sceneFile(int buildIndex) const {
    (void)buildIndex;
    return {};
  }
  // Creates the scene's objects in `world`; false (with errors logged) if it could not.
  virtual bool instantiate(World& world, int buildIndex) = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Application& application() { return app_; }
  Resources& resources() { return resources_; }

  // ---- objects
  GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr);
  // Deferred to the end of the frame; the object (with its children) leaves lookups at once.
  void destroy(GameObject& object);
  void destroy(Component& component);
  // The object (moved to the root if it has a parent) survives scene loads.
  void keepOnLoad(GameObject& object);

  // Lookups over active objects; indexed, so their cost grows with the matches only.
  GameObject* find(std::string_view name) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  // By path from a root object ("Canvas/Controls/Race"), active or not; nullptr if none.
  GameObject* findByPath(std::string_view path) const;
  // First component of kind T on an active object, in creation order (a scan).
  template <class T>
  T* findComponentOfType() const {
    for (const auto& o : objects_)
      if (o->activeInHierarchy() && !o->isDestroyed())
        if (T* c = o->getComponent<T>()) return c;
    return nullptr;
  }
  std::vector<GameObject*> rootObjects() const;
  size_t objectCount() const { return objects_.size(); }

  // Scene objects made while a batch is open get their fields before any of them starts
  // or is enabled: activation callbacks run when the outermost batch closes.
  class Batch {
   public:
    explicit Batch(World& w);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    World& world_;
  };

  // ---- scenes
  void setSceneSource(SceneSource* source) { scenes_ = source; }
  SceneSource* sceneSource() const { return scenes_; }
  // Takes effect at the end of the frame. An index the build does not hold is logged and
  // the current scene stays.
  void loadScene(int buildIndex);
  void loadScene(std::string_view name);
  // Loads at once (before the first frame; tests). False if the index is not in the build
  // or the scene's file could not be loaded.
  bool loadSceneNow(int buildIndex);
  int buildIndex() const { return buildIndex_; }

  // ---- the frame
  void runFrame(double dt);
  // Takes effect for the rest of the frame; the clocks stop from the next frame on.
  void setSuspended(bool suspended);
  bool suspended() const { return suspended_; }

  // ---- calls between behaviours
  // Every behaviour on `target` with the method gets it (enabled or not); nothing when
  // `target` is inactive.
  void sendMessage(GameObject& target, std::string_view method, std::optional<int> arg = std::nullopt);
  // Calls a registered method on one component; false (logged) when it has none.
  bool callMethod(Component& target, std::string_view method, std::optional<int> arg = std::nullopt);
  void invoke(Behaviour& b, std::string_view method, float delay);
  void cancelInvoke(Behaviour& b, std::string_view method);
  bool isInvoking(const Behaviour& b, std::string_view method) const;
  void startRoutine(Behaviour& owner, Routine routine);
  void stopRoutines(Behaviour& owner);
  size_t routineCount() const;

  // Runs `fn` as a callback of `b`: a SceneFault or other exception is logged with the
  // behaviour and its object, and the frame goes on.
  template <class F>
  void guarded(Component& b, F&& fn) {
    try {
      fn();
    } catch (const SceneFault& f) {
      reportFault(b, f.field());
    } catch (const std::exception& e) {
      reportError(b, e.what());
    }
  }
  // Starts b now if it is live and has not started (physics calls this before events).
  void ensureStarted(Behaviour& b);
  // Live behaviours in creation order (valid for the current phase).
  const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

  // Watched transforms (Transform::addWatch) written, or under a written one, since the
  // last clear, each once, in the order first written. Only the watching module clears it.
  const std::vector<Transform*>& movedTransforms() const { return movedTransforms_; }
  void clearMovedTransforms();

  // ---- services
  template <class T>
  T* get() const {
    return static_cast<T*>(findService(serviceKey<T>()));
  }
  template <class T>
  T& add(std::unique_ptr<T> service) {
    T& ref = *service;
    addService(serviceKey<T>(), std::move(service));
    return ref;
  }

 private:
  friend class GameObject;
  friend class Component;
  friend class Behaviour;
  friend class Transform;

  template <class T>
  static const void* serviceKey() {
    static const char key = 0;
    return &key;
  }
  Subsystem* findService(const void* key) const;
  void addService(const void* key, std::unique_ptr<Subsystem> s);

  void reportFault(Component& c, const std::string& field);
  void reportError(Component& c, const std::string& what);
  void indexName(GameObject& o, const std::string& oldName);
  void indexTag(GameObject& o, const std::string& oldTag);
  void unindex(GameObject& o);
  void behaviourLive(Behaviour& b, bool live);
  void registerComponent(Component& c);
  static bool runnable(const Behaviour& b);
  void startPending();
  void runPhysics();
  void runDueCalls();
  void runRoutines();
  bool endFrame();  // true when a scene loaded
  void destroyNow(GameObject& o);
  // Destroys whole trees at once (scene unload, teardown): one sweep of the indices and a
  // map of the object slots instead of a search per object, which made large scenes
  // quadratic to unload.
  void destroyTrees(const std::vector<GameObject*>& roots, bool mark);
  bool doLoad(int buildIndex);  // false when the scene's objects could not all be made
  void markDestroyed(GameObject& o);
  void advanceClocks(double dt);

  Time time_;
  Screen screen_;
  Application app_;
  Resources resources_;
  SceneSource* scenes_ = nullptr;
  int buildIndex_ = -1;
  std::optional<int> pendingLoad_;
  bool firstFrameOfScene_ = true;
  bool inFrame_ = false;
  bool suspended_ = false;
  int batchDepth_ = 0;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::unordered_map<std::string, std::vector<GameObject*>> byName_;
  std::unordered_map<std::string, std::vector<GameObject*>> byTag_;
  std::vector<Behaviour*> behaviours_;
  std::vector<Behaviour*> startQueue_;
  std::vector<Transform*> movedTransforms_;
  std::vector<GameObject*> pendingDestroyObjects_;
  std::unordered_map<const GameObject*, size_t>* bulkSlots_ = nullptr;  // during destroyTrees
  std::vector<Component*> pendingDestroyComponents_;

  struct Invocation {
    EntityId target;
    std::string method;
    double due;
    uint64_t seq;
  };
  std::vector<Invocation> invocations_;
  uint64_t invokeSeq_ = 0;

  struct RoutineEntry {
    EntityId owner;
    Routine::Handle handle;
    double wakeAt = 0;
    long long wakeFrame = 0;
    bool dead = false;
  };
  std::vector<RoutineEntry> routines_;
  std::vector<RoutineEntry> newRoutines_;
  bool resumingRoutines_ = false;
  int routineStartDepth_ = 0;
  void mergeNewRoutines();
  bool resumeAndCheck(RoutineEntry& r);

  std::vector<std::pair<const void*, std::unique_ptr<Subsystem>>> services_;
};

}  // namespace farm
