// One headless frame of a road with 20 traffic cars and trucks from the game's templates,
// driving a 400 m loop through a crossing whose light they obey, physics included.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/cli/setup.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/scenes.h"

namespace {

using nlohmann::json;

// A scene of flat ground, the signal image, one crossing and `cars` traffic vehicles.
std::filesystem::path writeScene(int cars) {
  // The folder name is fixed, so each run overwrites the two files of the run before instead of
  // piling up new folders.
  const auto dir = std::filesystem::temp_directory_path() / "farm_traffic_bench";
  std::filesystem::create_directories(dir);
  json loop = {{"name", "Loop"}, {"children", json::array()}};
  const std::vector<std::pair<float, float>> corners{{0, 100}, {100, 100}, {100, -100}, {0, -100}};
  json refs = json::array();
  // The corner order fixes the waypoint numbers: W0 is (0, 100), W1 (100, 100), W2 (100, -100) and
  // W3 (0, -100). The start positions below count on this order.
  for (size_t i = 0; i < corners.size(); ++i) {
    loop["children"].push_back({{"name", "W" + std::to_string(i)}, {"position", {corners[i].first, 0, corners[i].second}}});
    refs.push_back({{"ref", "Loop/W" + std::to_string(i)}});
  }
  json objects = json::array();
  // A box 1 high centred at y = -0.5 has its top at y = 0. It reaches 200 each way, well past the
  // loop.
  objects.push_back(
      {{"name", "Ground"}, {"position", {0, -0.5, 0}}, {"components", {{{"type", "BoxCollider"}, {"size", {400, 1, 400}}}}}});
  objects.push_back({{"name", "SignalCanvas"},
                     {"layer", 5},
                     {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
                     {"children",
                      {{{"name", "Signal"},
                        {"layer", 5},
                        {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}, {"sprite", "Help/Red"}}}}}}}});
  objects.push_back({{"template", "crossing"}, {"name", "Crossing"}, {"position", {-2, 0, 0}}, {"rotation", {0, 180, 0}}});
  objects.push_back(loop);
  // Evenly round the loop, heading for the next corner.
  const float perimeter = 600;
  // With 20 cars the spacing is 600 / 20 = 30. Car 7 gets s = 210, which is 10 along the second
  // leg: x = 10, z = 100, yaw 90, next corner W1. As 7 % 4 is 3, it is a truck.
  for (int i = 0; i < cars; ++i) {
    float s = perimeter * static_cast<float>(i) / static_cast<float>(cars);
    float x = 0, z = 0, yaw = 0;
    int next = 0;
    // The legs are 200, 100, 200 and 100 long, so they change at s = 200, 300 and 500. Moving a
    // corner means changing these limits and the perimeter too.
    if (s < 200) x = 0, z = -100 + s, yaw = 0, next = 0;
    else if (s < 300) x = s - 200, z = 100, yaw = 90, next = 1;
    else if (s < 500) x = 100, z = 100 - (s - 300), yaw = 180, next = 2;
    else x = 100 - (s - 500), z = -100, yaw = 270, next = 3;
    json ctl = {{"target", refs}, {"waypoint", next}, {"speedLimit", 7}};
    objects.push_back({{"template", i % 4 == 3 ? "traffic_truck" : "traffic_car"},
                       {"name", "Traffic " + std::to_string(i)},
                       {"position", {x, 0.3, z}},
                       {"rotation", {0, yaw, 0}},
                       {"overrides", {{".", {{"components", {{"TrafficCarController", ctl}}}}}}}});
  }
  // Both streams are temporaries, closed at the end of their statement, so the files are complete
  // before the caller loads them.
  std::ofstream(dir / "road.json") << json{{"objects", objects}}.dump();
  std::ofstream(dir / "build.json") << json{{"templates", std::string(FARM_SOURCE_DIR) + "/assets/templates"},
                                            {"scenes", {{{"name", "road"}, {"file", "road.json"}}}}}
                                           .dump();
  return dir / "build.json";
}

void BM_FrameWithTwentyTrafficCars(benchmark::State& state) {
  farm::app::registerAllTypes();
  farm::Log::setQuiet(true);
  std::string error;
  auto build = farm::BuildOrder::load(writeScene(20), error);
  if (!build) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Declared before the world, which is given a pointer to it, so it is destroyed after the world.
  farm::SceneFiles scenes(std::move(*build));
  farm::World world;
  farm::app::installGame(world, farm::PrefStore::openInMemory());
  world.setSceneSource(&scenes);
  if (!world.loadSceneNow(0)) {
    state.SkipWithError("the road scene did not load");
    return;
  }
  // 600 frames of 1/60 s are 10 simulated seconds, kept out of the timing.
  for (int i = 0; i < 600; ++i) world.runFrame(1.0 / 60);  // settled and under way
  for (auto _ : state) world.runFrame(1.0 / 60);
  farm::Log::setQuiet(false);
}
BENCHMARK(BM_FrameWithTwentyTrafficCars)->Unit(benchmark::kMicrosecond);

}  // namespace
