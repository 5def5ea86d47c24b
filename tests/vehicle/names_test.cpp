// The names scenes and calls by name rely on, spelled as the scenes spell them.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "support/fixtures.h"

namespace farm {
namespace {

// Checks that the reflection registry knows the classes, fields and methods in a table by their
// exact spelling, then looks closer at a few entries whose shape matters as well: nested record
// fields, their order and a method's argument type. Registration runs first because every later
// lookup reads the registry.
TEST(VehicleNames, EveryClassFieldAndMethodTheScenesUseIsRegistered) {
  test::registerAllTypes();
  // Each row is a class, its fields, then its methods. Spellings such as "ActiveCarSeleced" and
  // "postion" are the registered keys, so correcting one here alone makes the test fail.
  const std::vector<test::RegisteredClass> table = {
      {"Drive", {"controls", "isBuldoser", "changeCamera"}, {}},
      {"Rotation",
       {"texture_steering", "CCV", "stx", "sty", "steeringRect", "steeringRect2", "p1", "angle1", "angle2", "total", "isMouseUp",
        "isPaused", "Platform", "steeringTouchPoint", "hcamera"},
       {"Pause"}},
      {"RotationCarController", {"stx", "sty", "steeringRect", "steeringRect2", "total", "isMouseUp"}, {"Pause"}},
      {"ActiveCarSeleced", {"vehicles", "vehiclePivots", "trailers"}, {"activeVehicle"}},
      {"CameraScript", {"pivot", "totalcameras", "angles", "click"}, {"UpdateAngles"}},
      {"CameraControl", {"mainCam", "innerCam", "inner"}, {"changeView"}},
      {"CenterOfmass", {"com"}, {}},
      {"Suspension", {"Wheel", "WheelMesh", "postion", "Radius", "suspensiondistance", "suspensiondistanceup"}, {}},
      {"TrailerScript", {"wheeldata", "wheelColider", "trailer", "mass", "wheel", "center"}, {"Disable_brakes"}},
      {"AddJoint", {"trailer", "joinedPosition", "target", "anchoPosition", "distance", "waypoints"}, {"connectJoint"}},
      {"ArrowLook", {"target", "pos", "parkingPosition"}, {}},
      {"WayPointChange", {"wayPoints", "greenMaterial", "parking", "arrow"}, {}},
      {"EngineSound", {"vehicle", "source"}, {}},
  };
  test::expectRegistered(table);
  // The table only names controls; its own members are compared here as a whole list, so a
  // missing, extra or reordered one fails.
  const auto* controls = Registry::instance().find(std::string_view("Drive"))->field("controls");
  std::vector<std::string> names;
  for (const FieldInfo& f : controls->recordFields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Race", "Reverse", "LeftControl", "RightControl", "gear", "clutch", "upButton",
                                             "downButton", "camButton", "handBrake"}));
  // wheeldata is a list, so the record's fields are reached through its element type.
  const FieldInfo* wheel = Registry::instance().find(std::string_view("TrailerScript"))->field("wheeldata")->element.get();
  // Stops the test on a wrong count, which keeps the two indexed reads below in range.
  ASSERT_EQ(wheel->recordFields.size(), 2u);
  EXPECT_EQ(wheel->recordFields[0].name, "wheelCollider");
  EXPECT_EQ(wheel->recordFields[1].name, "Wheelmesh");
  EXPECT_EQ(Registry::instance().find(std::string_view("ActiveCarSeleced"))->method("activeVehicle")->arg, MethodInfo::Arg::Int);
}

}  // namespace
}  // namespace farm
