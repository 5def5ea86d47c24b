#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Shows the first child of its object each frame, as a hand-over does.
class ShowFirstChild : public Behaviour {
 public:
  int frames = 0;
  void update() override {
    transform().child(0).gameObject().setActive(true);
    ++frames;
  }
};

TEST(ChildFaultTest, FirstChildOfAChildlessObjectIsALoggedSceneFault) {
  Log::Capture log;
  Log::setQuiet(true);
  World w;
  GameObject& empty = w.createObject("Camera Rig");
  auto& lonely = empty.addComponent<ShowFirstChild>();
  GameObject& parent = w.createObject("Holder");
  GameObject& kid = w.createObject("Kid", &parent.transform());
  kid.setActive(false);
  auto& fine = parent.addComponent<ShowFirstChild>();
  test::runFrames(w, 2);
  Log::setQuiet(false);

  EXPECT_EQ(lonely.frames, 0);  // the callback stopped at the fault
  EXPECT_EQ(fine.frames, 2);    // and the frame went on
  EXPECT_TRUE(kid.activeSelf());
  const auto faults = log.eventsOf("fault");
  ASSERT_EQ(faults.size(), 2u);  // once per frame, naming the object and the count
  EXPECT_NE(faults[0].find("child 0 of Camera Rig (it has 0)"), std::string::npos) << faults[0];
}

}  // namespace
}  // namespace farm
