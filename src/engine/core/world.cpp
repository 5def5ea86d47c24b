/*
 * Runs the scene frame by frame: it owns the objects, drives behaviours, services, delayed calls
 * and routines, and tears objects down. runFrame moves the clocks, then goes through physics
 * steps, updates, due calls, routines, late updates, rendering and gui, and closes with endFrame,
 * where queued destroys and a queued scene load take effect. Delayed calls and timed waits compare
 * against the same scaled clock, so both stand still at time scale 0. Callbacks may add or stop
 * things while a list is being walked, so much of the code goes by index, marks entries first and
 * removes them later.
 */
#include "engine/core/world.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so the opener
// inherits the environment.
extern char** environ;

namespace farm {
namespace {
// Due times within this of "now" count as reached: 6 frames of 1/60 s make 0.1 s even
// though the double sum lands a hair below it.
constexpr double kTimeEpsilon = 1e-6;

// Keeps the order of the remaining entries, which find and the update loops follow. A value that
// is not in the list is no error, so teardown can call this without checking first.
template <class V, class T>
void eraseValue(V& v, T* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

// ---------------------------------------------------------------- Time, Application

void Time::setTimeScale(float scale) {
  // Zero is accepted and freezes scaled time. A NaN or infinite scale would stay in the running
  // clock sums for good, and a negative one would run them backwards.
  if (!std::isfinite(scale) || scale < 0) {
    Log::warning("time scale " + std::to_string(scale) + " refused; it stays " + std::to_string(scale_));
    return;
  }
  scale_ = scale;
}

bool Application::openURL(std::string_view url) {
  const bool allowed = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("market://", 0) == 0;
  if (!allowed) {
    Log::warning("not opening \"" + std::string(url) + "\": only http, https and market addresses are opened");
    return false;
  }
  // Recorded before the launch is tried, so the address stays in opened_ even when the program
  // below cannot be started.
  opened_.emplace_back(url);
#ifdef __EMSCRIPTEN__
  return true;  // the page opens what was handed over, in a new tab
#else
  if (!launchOpener_) return true;
  std::string arg(url);
  std::string prog = opener_;
  // The address goes to the program as one argument with no shell between, so characters such as &
  // keep their plain meaning. argv needs writable strings, hence the local copies. A true result
  // means the opener started, not that it showed the page.
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
    Log::warning("could not start " + prog + " for " + arg);
    return false;
  }
  openers_.push_back(pid);
  return true;
#endif
}

void Application::reapOpeners() {
  // WNOHANG keeps the frame from waiting on a running opener: waitpid then gives 0 and the pid
  // stays listed. A finished child is collected here and dropped, as is one with nothing left to
  // wait for (ECHILD).
  std::erase_if(openers_, [](int pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// ---------------------------------------------------------------- World

World::World() {
  Log::setClock({[this] { return time_.sceneFrames_; }, [this] { return time_.sinceLoad_; }}, this);
}

World::~World() {
  // Routine frames go while the objects still exist, since their locals may refer to them. A
  // handle sits in one of the two lists at a time, so none is destroyed twice.
  for (auto& r : routines_) r.handle.destroy();
  for (auto& r : newRoutines_) r.handle.destroy();
  routines_.clear();
  newRoutines_.clear();
  // destroyNow tests this depth as well, so onDestroy is not called either.
  ++batchDepth_;  // no activation callbacks while tearing down
  destroyTrees(rootObjects(), false);
  objects_.clear();
  services_.clear();
  Log::clearClock(this);
}

Subsystem* World::findService(const void* key) const {
  for (auto& [k, s] : services_)
    if (k == key) return s.get();
  return nullptr;
}

// Services may be added from inside a service's hook (a sound played in a contact
// callback adds the audio service on first use), so the hook loops index, not iterate.
void World::addService(const void* key, std::unique_ptr<Subsystem> s) {
  // Replacing a service under the same key keeps its place, and with it the order in which the
  // hooks run.
  for (auto& [k, old] : services_)
    if (k == key) {
      old = std::move(s);
      return;
    }
  services_.emplace_back(key, std::move(s));
}

// ---- objects

GameObject& World::createObject(std::string name, Transform* parent) {
  // The object lives on the heap, so references to it hold when objects_ grows. Entries stay in
  // creation order, which the end of a Batch relies on.
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
  GameObject& o = *objects_.back();
  byName_[o.name_].push_back(&o);
  byTag_[o.tag_].push_back(&o);
  auto t = std::make_unique<Transform>();
  o.transform_ = t.get();
  t->object_ = &o;
  t->class_ = Registry::instance().find(typeid(Transform));
  o.components_.push_back(std::move(t));
  if (parent) {
    o.transform_->parent_ = parent;
    parent->children_.push_back(o.transform_);
  }
  o.transform_->touch();
  // Done last, when the parent link is in place. A root has no parent to inherit from and counts
  // as being under an active one.
  o.refreshActive(parent ? parent->gameObject().activeInHierarchy() : true);
  return o;
}

void World::registerComponent(Component& c) {
  if (auto* b = dynamic_cast<Behaviour*>(&c)) behaviours_.push_back(b);
}

// Runs after name_ has changed, which is why the old key is passed in. The object joins the end of
// its new list, so find prefers an active object that took the name earlier.
void World::indexName(GameObject& o, const std::string& oldName) {
  auto it = byName_.find(oldName);
  if (it != byName_.end()) {
    eraseValue(it->second, &o);
    if (it->second.empty()) byName_.erase(it);
  }
  byName_[o.name_].push_back(&o);
}

void World::indexTag(GameObject& o, const std::string& oldTag) {
  auto it = byTag_.find(oldTag);
  if (it != byTag_.end()) {
    eraseValue(it->second, &o);
    if (it->second.empty()) byTag_.erase(it);
  }
  byTag_[o.tag_].push_back(&o);
}

void World::unindex(GameObject& o) {
  if (auto it = byName_.find(o.name_); it != byName_.end()) {
    eraseValue(it->second, &o);
    if (it->second.empty()) byName_.erase(it);
  }
  if (auto it = byTag_.find(o.tag_); it != byTag_.end()) {
    eraseValue(it->second, &o);
    if (it->second.empty()) byTag_.erase(it);
  }
}

GameObject* World::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  if (it == byName_.end()) return nullptr;
  // Only active objects are found; of several with the same name, the first in the list wins.
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_ && !o->destroyed_) return o;
  return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
  auto it = byTag_.find(std::string(tag));
  if (it == byTag_.end()) return nullptr;
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_ && !o->destroyed_) return o;
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  auto it = byTag_.find(std::string(tag));
  if (it == byTag_.end()) return out;
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_ && !o->destroyed_) out.push_back(o);
  return out;
}

GameObject* World::findByPath(std::string_view path) const {
  // "Canvas/Panel/Title" splits into the root "Canvas" and the rest "Panel/Title". Roots may share
  // a name, so the next one is tried when the rest is not found under this one. Unlike find, this
  // does not require the root to be active.
  const size_t slash = path.find('/');
  const std::string rootName(path.substr(0, slash));
  auto it = byName_.find(rootName);
  if (it == byName_.end()) return nullptr;
  for (GameObject* o : it->second) {
    if (o->destroyed_ || o->transform_->parent()) continue;
    if (slash == std::string_view::npos) return o;
    if (Transform* t = o->transform_->find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> World::rootObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->transform_->parent() && !o->destroyed_) out.push_back(o.get());
  return out;
}

void World::keepOnLoad(GameObject& object) {
  // doLoad looks at the flag on roots only, so a child has to be detached to survive. Its own
  // children stay with it.
  if (object.transform_->parent()) object.transform_->setParent(nullptr);
  object.keepOnLoad_ = true;
}

void World::markDestroyed(GameObject& o) {
  if (o.destroyed_) return;
  o.destroyed_ = true;
  for (Transform* c : o.transform_->children_) markDestroyed(c->gameObject());
}

void World::destroy(GameObject& object) {
  if (object.destroyed_) return;
  // The whole subtree is marked at once so lookups and frame callbacks skip it, but the memory
  // stays valid until endFrame. Only the top object is queued, as destroyNow takes the children
  // along.
  markDestroyed(object);
  pendingDestroyObjects_.push_back(&object);
}

void World::destroy(Component& component) {
  if (component.destroyed_) return;
  if (dynamic_cast<Transform*>(&component)) {
    Log::warning("a transform cannot be destroyed alone; destroy its object (" + component.gameObject().path() + ")");
    return;
  }
  component.destroyed_ = true;
  pendingDestroyComponents_.push_back(&component);
}

World::Batch::Batch(World& w) : world_(w) { ++world_.batchDepth_; }
World::Batch::~Batch() {
  // Batches nest, and only the end of the outermost one settles anything.
  if (--world_.batchDepth_ > 0) return;
  // Settle live flags in creation order (indexes: objects may be added by callbacks).
  for (size_t i = 0; i < world_.objects_.size(); ++i) {
    GameObject& o = *world_.objects_[i];
    for (size_t k = 0; k < o.components_.size(); ++k) o.components_[k]->updateLive();
  }
}

// ---- behaviours

void World::behaviourLive(Behaviour& b, bool live) {
  if (live) {
    // Going live twice before the first start must not queue the behaviour twice, and one that has
    // started is never queued again.
    if (!b.started_ && !b.startQueued_) {
      b.startQueued_ = true;
      startQueue_.push_back(&b);
    }
    guarded(b, [&] { b.onEnable(); });
  } else {
    guarded(b, [&] { b.onDisable(); });
    // Switching off just the behaviour leaves its routines running. They stop when its object is
    // inactive or when either of the two is destroyed.
    if (!b.gameObject().activeInHierarchy_ || b.gameObject().destroyed_ || b.destroyed_) stopRoutines(b);
  }
}

void World::clearMovedTransforms() {
  for (Transform* t : movedTransforms_) t->listedMoved_ = false;
  movedTransforms_.clear();
}

void World::ensureStarted(Behaviour& b) {
  if (b.started_ || !b.live_) return;
  // Set before the call, so a start that sends a message to its own object does not run a second
  // time.
  b.started_ = true;
  guarded(b, [&] { b.start(); });
}

void World::startPending() {
  // A start may add behaviours; they start in this same pass.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Behaviour* b = startQueue_[i];
    // Cleared even if the behaviour is not live now and so stays unstarted; behaviourLive can then
    // queue it again when it next goes live.
    b->startQueued_ = false;
    if (!b->destroyed_ && !b->gameObject().destroyed_) ensureStarted(*b);
  }
  startQueue_.clear();
}

void World::reportFault(Component& c, const std::string& field) {
  const std::string path = c.gameObject().path();
  Log::event("fault", std::string(c.className()) + " " + Log::escape(path) + " " + field);
  Log::warning("scene fault: " + std::string(c.className()) + " on \"" + path + "\": " + field + " is missing");
}

void World::reportError(Component& c, const std::string& what) {
  Log::error(std::string(c.className()) + " on \"" + c.gameObject().path() + "\": " + what);
}

// A live, started behaviour whose object is not on its way out.
bool World::runnable(const Behaviour& b) { return b.live_ && b.started_ && !b.destroyed_ && !b.gameObject().destroyed_; }

// ---- calls

bool World::callMethod(Component& target, std::string_view method, std::optional<int> arg) {
  // Missing class information is reported like a missing method. The result says whether the
  // method was found, and a call without an argument passes 0.
  const ClassInfo* cls = target.classInfo();
  const MethodInfo* m = cls ? cls->method(method) : nullptr;
  if (!m) {
    Log::error(std::string(target.className()) + " on \"" + target.gameObject().path() + "\" has no method \"" +
               std::string(method) + "\"");
    return false;
  }
  guarded(target, [&] { m->call(target, arg.value_or(0)); });
  return true;
}

void World::sendMessage(GameObject& target, std::string_view method, std::optional<int> arg) {
  if (!target.activeInHierarchy_ || target.destroyed_) return;
  std::string details = Log::escape(target.name()) + " " + std::string(method);
  if (arg) details += " " + std::to_string(*arg);
  Log::event("message", details);
  // Index loop: a receiver may add components.
  for (size_t i = 0; i < target.components_.size(); ++i) {
    Component& c = *target.components_[i];
    // Transforms and other components that are not behaviours get no messages. A behaviour lacking
    // the method is passed over without an error, unlike in callMethod.
    if (c.destroyed_ || !dynamic_cast<Behaviour*>(&c)) continue;
    const ClassInfo* cls = c.classInfo();
    if (const MethodInfo* m = cls ? cls->method(method) : nullptr) {
      // The receiver's start has to come before its first message. One that is not live stays
      // unstarted, yet its method is still called.
      if (auto* b = dynamic_cast<Behaviour*>(&c)) ensureStarted(*b);
      guarded(c, [&] { m->call(c, arg.value_or(0)); });
    }
  }
}

void World::invoke(Behaviour& b, std::string_view method, float delay) {
  // A negative or non-finite delay means the next runDueCalls. The target is kept by id, so the
  // behaviour may die before the call is due; the sequence number later settles equal due times.
  if (!std::isfinite(delay) || delay < 0) delay = 0;
  invocations_.push_back({b.id(), std::string(method), time_.scaled_ + static_cast<double>(delay), invokeSeq_++});
}

void World::cancelInvoke(Behaviour& b, std::string_view method) {
  std::erase_if(invocations_, [&](const Invocation& i) { return i.target == b.id() && i.method == method; });
}

bool World::isInvoking(const Behaviour& b, std::string_view method) const {
  return std::any_of(invocations_.begin(), invocations_.end(),
                     [&](const Invocation& i) { return i.target == b.id() && i.method == method; });
}

void World::runDueCalls() {
  std::vector<Invocation> due;
  const double now = time_.scaled_ + kTimeEpsilon;
  // Due calls are moved out before any is run, so a method that invokes itself with delay 0 runs
  // again on the next pass instead of looping here.
  std::erase_if(invocations_, [&](Invocation& i) {
    if (i.due > now) return false;
    due.push_back(std::move(i));
    return true;
  });
  // Calls due at 1.5 with sequence 7, 1.5 with sequence 4 and 1.2 with sequence 9 run in the order
  // 9, 4, 7.
  std::sort(due.begin(), due.end(),
            [](const Invocation& a, const Invocation& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (const Invocation& i : due) {
    auto* b = static_cast<Behaviour*>(Entity::resolve(i.target));
    if (!b || b->destroyed_ || b->gameObject().destroyed_) continue;  // died with its object
    Log::event("call", i.method);
    callMethod(*b, i.method);
  }
}

// ---- routines

bool World::resumeAndCheck(RoutineEntry& r) {
  // Returns false once the routine has finished or thrown; the caller then marks the entry dead.
  // The frame is not destroyed here, so the promise can still be read after resume.
  auto& p = r.handle.promise();
  p.wait = Routine::promise_type::Wait::None;
  r.handle.resume();
  if (p.error) {
    auto* owner = static_cast<Behaviour*>(Entity::resolve(r.owner));
    try {
      std::rethrow_exception(p.error);
    } catch (const SceneFault& f) {
      if (owner) reportFault(*owner, f.field());
    } catch (const std::exception& e) {
      if (owner) reportError(*owner, e.what());
    }
    return false;
  }
  if (r.handle.done()) return false;
  // A negative or NaN wait becomes 0. For frame waits, frames_ rises only at the end of runFrame:
  // during frame 10 the next frame is 11, while between frames frames_ already holds the number of
  // the one to come.
  if (p.wait == Routine::promise_type::Wait::Seconds) r.wakeAt = time_.scaled_ + std::max(0.0, static_cast<double>(p.seconds));
  else r.wakeFrame = inFrame_ ? time_.frames_ + 1 : time_.frames_;
  return true;
}

void World::startRoutine(Behaviour& owner, Routine routine) {
  RoutineEntry r;
  r.owner = owner.id();
  r.handle = routine.release();
  // release made this function the owner of the frame, so the early exit below has to destroy it.
  // An emptied Routine has no frame to destroy.
  if (!r.handle) return;
  if (!owner.gameObject().activeInHierarchy_) {
    Log::warning("routine not started: \"" + owner.gameObject().path() + "\" is inactive");
    r.handle.destroy();
    return;
  }
  // The routine runs to its first wait now. It may start others or stop itself meanwhile,
  // so it is resumed through a copy and its slot is only marked, never erased, here.
  newRoutines_.push_back(r);
  // An index, because routines started by this one can grow the vector and move its entries. No
  // merge happens while the depth is above 0, so the index keeps its meaning.
  const size_t idx = newRoutines_.size() - 1;
  ++routineStartDepth_;
  RoutineEntry copy = r;
  const bool alive = resumeAndCheck(copy);
  --routineStartDepth_;
  RoutineEntry& entry = newRoutines_[idx];
  entry.wakeAt = copy.wakeAt;
  entry.wakeFrame = copy.wakeFrame;
  // Only ever set, not cleared: the routine may have been stopped by stopRoutines while it ran.
  if (!alive) entry.dead = true;
  // Only the outermost start merges, and not during runRoutines, whose loop must not see routines_
  // grow.
  if (routineStartDepth_ == 0 && !resumingRoutines_) mergeNewRoutines();
}

void World::mergeNewRoutines() {
  for (auto& n : newRoutines_) {
    if (n.dead) n.handle.destroy();
    else routines_.push_back(n);
  }
  newRoutines_.clear();
}

void World::stopRoutines(Behaviour& owner) {
  auto kill = [&](std::vector<RoutineEntry>& list, bool mayDestroy) {
    for (auto it = list.begin(); it != list.end();) {
      if (it->owner == owner.id() && !it->dead) {
        it->dead = true;
        // A coroutine must not be destroyed while it is executing, and the caller may be inside
        // one. Whenever a resume could be under way the entry is only marked, and runRoutines or
        // mergeNewRoutines frees it later.
        if (mayDestroy && !resumingRoutines_ && routineStartDepth_ == 0) {
          it->handle.destroy();
          it = list.erase(it);
          continue;
        }
      }
      ++it;
    }
  };
  kill(routines_, true);
  // New entries are never erased here, since startRoutine still holds an index into this list.
  kill(newRoutines_, false);
}

size_t World::routineCount() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r.dead) ++n;
  return n;
}

void World::runRoutines() {
  resumingRoutines_ = true;
  const double now = time_.scaled_ + kTimeEpsilon;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (r.dead) continue;
    auto* owner = static_cast<Behaviour*>(Entity::resolve(r.owner));
    if (!owner || owner->destroyed_ || owner->gameObject().destroyed_) {
      r.dead = true;
      continue;
    }
    // A non-zero wakeFrame selects the frame test; otherwise the scaled time decides.
    const bool due = r.wakeFrame ? time_.frames_ >= r.wakeFrame : r.wakeAt <= now;
    if (!due) continue;
    // Must be cleared before resuming, or a following WaitSeconds would still be judged by the old
    // frame number.
    r.wakeFrame = 0;
    RoutineEntry copy = r;
    const bool alive = resumeAndCheck(copy);
    RoutineEntry& again = routines_[i];
    again.wakeAt = copy.wakeAt;
    again.wakeFrame = copy.wakeFrame;
    if (!alive) again.dead = true;
  }
  resumingRoutines_ = false;
  // No routine of this loop is executing any more, so the frames marked dead can be freed.
  std::erase_if(routines_, [](RoutineEntry& r) {
    if (!r.dead) return false;
    r.handle.destroy();
    return true;
  });
  if (routineStartDepth_ == 0) mergeNewRoutines();
}

// ---- scenes

void World::loadScene(int buildIndex) {
  if (!scenes_ || buildIndex < 0 || buildIndex >= scenes_->sceneCount()) {
    Log::error("scene " + std::to_string(buildIndex) + " is not in the build (" +
               std::to_string(scenes_ ? scenes_->sceneCount() : 0) + " scenes); staying in scene " + std::to_string(buildIndex_));
    return;
  }
  // Only noted here, so the calling behaviour stays alive until endFrame does the load. The last
  // request in a frame wins.
  pendingLoad_ = buildIndex;
}

void World::loadScene(std::string_view name) {
  const int index = scenes_ ? scenes_->indexOf(name) : -1;
  if (index < 0) {
    Log::error("scene \"" + std::string(name) + "\" is not in the build; staying in scene " + std::to_string(buildIndex_));
    return;
  }
  pendingLoad_ = index;
}

bool World::loadSceneNow(int buildIndex) {
  if (!scenes_ || buildIndex < 0 || buildIndex >= scenes_->sceneCount()) {
    loadScene(buildIndex);  // logs
    return false;
  }
  // Drops an earlier queued load, which would otherwise replace this scene at the end of the
  // frame. The old objects are gone when this call returns, so their own callbacks need loadScene
  // instead.
  pendingLoad_.reset();
  return doLoad(buildIndex);
}

bool World::doLoad(int buildIndex) {
  // Services hear of the unloading while the old objects still exist, and of the new scene only
  // after it is built.
  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->sceneUnloading(*this);
  std::vector<GameObject*> unloaded;
  for (GameObject* o : rootObjects())
    if (!o->keepOnLoad_) unloaded.push_back(o);
  destroyTrees(unloaded, true);
  // destroyNow leaves empty slots so that positions in objects_ hold during the teardown; they are
  // squeezed out here.
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o == nullptr; });
  time_.sinceLoad_ = 0;
  time_.sceneFrames_ = 0;
  time_.stepAccumulator_ = 0;
  firstFrameOfScene_ = true;
  const int previous = buildIndex_;
  buildIndex_ = buildIndex;
  Log::event("scene", std::to_string(buildIndex));
  bool ok;
  {
    // Live flags settle when this scope closes, once the whole scene has been built rather than
    // halfway through.
    Batch batch(*this);
    ok = scenes_->instantiate(*this, buildIndex);
  }
  if (!ok)
    Log::error("scene " + std::to_string(buildIndex) + " did not load completely (previous scene was " +
               std::to_string(previous) + ")");
  // Trimming after the new scene is built keeps assets that both scenes use from being dropped and
  // made again.
  resources_.trim();
  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->sceneLoaded(*this);
  return ok;
}

void World::destroyTrees(const std::vector<GameObject*>& roots, bool mark) {
  // Maps each doomed object to its position in objects_. One pass over the objects and one over
  // the name and tag indexes then replace a search of both for each object.
  std::unordered_map<const GameObject*, size_t> slots;
  std::vector<GameObject*> todo(roots.begin(), roots.end());
  while (!todo.empty()) {
    GameObject* o = todo.back();
    todo.pop_back();
    slots.emplace(o, 0);
    for (Transform* c : o->transform_->children_) todo.push_back(&c->gameObject());
  }
  for (size_t i = 0; i < objects_.size(); ++i)
    if (auto it = slots.find(objects_[i].get()); it != slots.end()) it->second = i;
  for (auto* index : {&byName_, &byTag_})
    for (auto it = index->begin(); it != index->end();) {
      std::erase_if(it->second, [&](GameObject* p) { return slots.count(p) > 0; });
      it = it->second.empty() ? index->erase(it) : std::next(it);
    }
  bulkSlots_ = &slots;
  for (GameObject* o : roots) {
    if (mark) markDestroyed(*o);
    destroyNow(*o);
  }
  bulkSlots_ = nullptr;
}

void World::destroyNow(GameObject& o) {
  // Children first, so a behaviour's onDestroy still finds its parent.
  std::vector<Transform*> kids = o.transform_->children_;
  // Walks a copy, because each child removes itself from children_ as it goes.
  for (Transform* c : kids) {
    markDestroyed(c->gameObject());
    destroyNow(c->gameObject());
  }
  for (auto& c : o.components_) {
    c->destroyed_ = true;
    c->updateLive();
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      // Skipped inside a batch, which is also how the world's destructor keeps onDestroy from
      // running.
      if (batchDepth_ == 0) guarded(*b, [&] { b->onDestroy(); });
      stopRoutines(*b);
      eraseValue(behaviours_, b);
      eraseValue(startQueue_, b);
    }
  }
  if (Transform* p = o.transform_->parent_) eraseValue(p->children_, o.transform_);
  // Only children attached by the callbacks above can be left. They are cut loose so that they do
  // not keep a pointer to a freed parent.
  for (Transform* c : o.transform_->children_) {
    c->parent_ = nullptr;
    c->forgetWorld();
  }
  if (bulkSlots_) {
    if (auto it = bulkSlots_->find(&o); it != bulkSlots_->end()) objects_[it->second].reset();
    return;
  }
  // Has to come before the reset, as it reads the object's name and tag.
  unindex(o);
  for (auto& up : objects_)
    if (up.get() == &o) {
      up.reset();
      break;
    }
}

bool World::endFrame() {
  if (!pendingDestroyComponents_.empty()) {
    std::vector<Component*> comps;
    // The swap leaves an empty list, so whatever an onDestroy destroys in turn waits for the next
    // endFrame. Components go before objects, while the objects owning them are still there.
    comps.swap(pendingDestroyComponents_);
    for (Component* c : comps) {
      GameObject& o = c->gameObject();
      if (o.destroyed_) continue;  // goes with its object below
      c->updateLive();
      if (auto* b = dynamic_cast<Behaviour*>(c)) {
        guarded(*b, [&] { b->onDestroy(); });
        stopRoutines(*b);
        eraseValue(behaviours_, b);
        eraseValue(startQueue_, b);
      }
      std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      o.behavioursStale_ = true;
    }
  }
  if (!pendingDestroyObjects_.empty()) {
    std::vector<GameObject*> objs;
    objs.swap(pendingDestroyObjects_);
    // An object may appear under a destroyed parent too: destroy each once, by handle.
    std::vector<EntityId> ids;
    for (GameObject* o : objs) ids.push_back(o->id());
    for (EntityId id : ids)
      if (auto* o = static_cast<GameObject*>(Entity::resolve(id))) destroyNow(*o);
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o == nullptr; });
  }
  bool loaded = false;
  // Runs after the queued destroys. The result tells runFrame to leave the scene's frame count at
  // 0.
  if (pendingLoad_) {
    const int index = *pendingLoad_;
    pendingLoad_.reset();
    doLoad(index);
    loaded = true;
  }
  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->endFrame(*this);
  return loaded;
}

// ---- the frame

void World::advanceClocks(double dt) {
  // A bad dt counts as no time. With dt 0.02 and scale 0.5, the unscaled clock gains 0.02, and the
  // scaled clock and the time since load gain 0.01.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  time_.unscaledDelta_ = dt;
  time_.delta_ = dt * static_cast<double>(time_.scale_);
  time_.unscaled_ += dt;
  time_.scaled_ += time_.delta_;
  time_.sinceLoad_ += time_.delta_;
}

void World::runPhysics() {
  const double step = Time::kFixedDeltaTime;
  time_.stepAccumulator_ += time_.delta_;
  int steps = 0;
  // If the step were 0.02, a delta of 0.05 would give two steps and carry 0.01 over to the next
  // frame. The step limit bounds the work of a slow frame.
  while (time_.stepAccumulator_ + kTimeEpsilon >= step && steps < Time::kMaxStepsPerFrame) {
    time_.inStep_ = true;
    startPending();
    // n is fixed up front, so behaviours added during the pass wait for the next one. The second
    // test covers a list that shrinks meanwhile.
    for (size_t i = 0, n = behaviours_.size(); i < n && i < behaviours_.size(); ++i) {
      Behaviour* b = behaviours_[i];
      if (runnable(*b)) guarded(*b, [&] { b->physicsStep(); });
    }
    for (size_t si = 0; si < services_.size(); ++si) services_[si].second->physicsStep(*this, Time::kFixedDeltaTime);
    time_.inStep_ = false;
    time_.stepAccumulator_ -= step;
    ++steps;
  }
  // A long stall does not turn into a burst of catch-up steps later.
  if (time_.stepAccumulator_ >= step) time_.stepAccumulator_ = 0;
}

void World::setSuspended(bool suspended) {
  // Services hear only of real changes, so repeating the same state does nothing.
  if (suspended == suspended_) return;
  suspended_ = suspended;
  Log::event("world", suspended ? "suspended" : "resumed");
  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->suspendChanged(*this, suspended);
}

void World::runFrame(double dt) {
  inFrame_ = true;
  if (suspended_) {
    // A suspended world keeps its clocks still, yet the services go on with their frame, drawing
    // and gui hooks.
    advanceClocks(0);
  } else if (firstFrameOfScene_) {
    firstFrameOfScene_ = false;
    advanceClocks(0);
    // The time spent loading must not move the clocks or set off physics steps, so they advance by
    // 0. Only the unscaled delta still reports the real dt.
    time_.unscaledDelta_ = dt;
  } else {
    advanceClocks(dt);
  }

  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->beginFrame(*this);

  // A suspension begun by a service above holds from here on.
  if (!suspended_) {
    runPhysics();

    // Physics callbacks may have brought behaviours to life; they get their start before the first
    // update.
    startPending();
    for (size_t i = 0, n = behaviours_.size(); i < n && i < behaviours_.size(); ++i) {
      Behaviour* b = behaviours_[i];
      if (runnable(*b)) guarded(*b, [&] { b->update(); });
    }

    runDueCalls();
    runRoutines();

    startPending();
    for (size_t i = 0, n = behaviours_.size(); i < n && i < behaviours_.size(); ++i) {
      Behaviour* b = behaviours_[i];
      if (runnable(*b)) guarded(*b, [&] { b->lateUpdate(); });
    }
  }
  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->lateUpdate(*this);

  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->render(*this);

  // Catches behaviours that went live during the late updates or rendering, so that start precedes
  // their first gui call.
  if (!suspended_) startPending();
  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->guiBegin(*this);
  if (!suspended_)
    for (size_t i = 0, n = behaviours_.size(); i < n && i < behaviours_.size(); ++i) {
      Behaviour* b = behaviours_[i];
      if (runnable(*b)) guarded(*b, [&] { b->gui(); });
    }
  for (size_t si = 0; si < services_.size(); ++si) services_[si].second->guiEnd(*this);

  app_.reapOpeners();
  const bool loaded = endFrame();
  // Changes together with frames_, as resumeAndCheck uses both to work out which frame comes next.
  inFrame_ = false;
  ++time_.frames_;
  if (!loaded) ++time_.sceneFrames_;
}

}  // namespace farm
