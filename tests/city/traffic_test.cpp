// Traffic: the lane graph file, the light cycle, and cars on the raycast drive following a lane,
// waiting at a red light, keeping their distance, and standing and driving on again on the rope.
#include "city/ai_vehicle.h"
#include "common/game_run.h"
#include "city/lane_graph.h"
#include "city/traffic_lanes.h"
#include "city/vehicle_control.h"
#include "platform/graphics/line_shape.h"
#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/raycast_vehicle.h"
#include "player/camera_behaviour.h"
#include "player/player_behaviour.h"
#include "rope/ropethrowscript.h"
#include "support/held_input.h"
#include "support/scene_fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace hw::city {
namespace {

using scene::SceneObject;

TEST(LaneGraphFile, RefusesBadEntriesWithTheirPlace) {
  struct Row {
    const char* json;
    const char* says;
  };
  // Every text is valid JSON, so the refusal has to come from the graph itself. Indices are
  // checked against the lists in the same text: crossing 0 fails because there are no crossings,
  // and next 1 fails because lane 0 is the only lane.
  const Row rows[] = {
      {R"([])", "list 'lanes'"},
      {R"({"lanes": [{"from": [0, 0], "to": [0, 0, 1]}]})", "lane 0: 'from' and 'to'"},
      {R"({"lanes": [{"from": [0, 0, 0], "to": [0, 0, 0]}]})", "lane 0: 'from' and 'to' are the same point"},
      {R"({"lanes": [{"from": [0, 0, 0], "to": [0, 0, 5], "crossing": 0}]})", "'crossing' 0 is not a crossing"},
      {R"({"lanes": [{"from": [0, 0, 0], "to": [0, 0, 5], "axis": 2}]})", "'axis' expects 0"},
      {R"({"lanes": [{"from": [0, 0, 0], "to": [0, 0, 5], "next": [1]}]})", "'next' names a lane"},
      {R"({"crossings": [{"position": "here"}], "lanes": []})", "crossing 0: 'position'"},
      {R"({"greenSeconds": -1, "lanes": []})", "'greenSeconds' expects a number of 0 or more"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    LaneGraph g;
    std::string error;
    EXPECT_FALSE(g.parse(nlohmann::json::parse(row.json), error));
    // Only a part of the message is compared, so the wording around it may change without breaking
    // the test.
    EXPECT_NE(error.find(row.says), std::string::npos) << error;
  }
}

TEST(LaneGraphFile, TheCityGraphIsWholeAndEveryLaneLeadsOn) {
  std::ifstream in(std::string(HW_SOURCE_CONTENT_DIR) + "/resources/city/lanes.json");
  ASSERT_TRUE(in);
  LaneGraph g;
  std::string error;
  ASSERT_TRUE(g.parse(nlohmann::json::parse(in), error)) << error;
  // Without a lower bound, a graph with no lanes would pass the loop below unchecked.
  ASSERT_GT(g.lanes().size(), 40u);
  for (size_t i = 0; i < g.lanes().size(); ++i) {
    const Lane& l = g.lanes()[i];
    ASSERT_FALSE(l.next.empty()) << "lane " << i;
    // A following lane need not start where this one ends: the gap across a crossing is allowed,
    // up to 14 m. Indexing with n relies on parse having refused a next beyond the list.
    for (int n : l.next) EXPECT_LT(glm::distance(g.lanes()[static_cast<size_t>(n)].from, l.to), 14.0f) << "lane " << i;
  }
}

TEST(LaneGraphFile, LightsCycleGreenAmberRedByAxis) {
  LaneGraph g;
  std::string error;
  ASSERT_TRUE(g.parse(nlohmann::json::parse(
                          R"({"greenSeconds": 8, "amberSeconds": 2, "crossings": [{"position": [0, 0, 0]},
                              {"position": [40, 0, 0], "offset": 10}], "lanes": []})"),
                      error));
  struct Row {
    int crossing;
    float time;
    LightColour x, z;
  };
  // One cycle is 8 + 2 s for the X street and then 8 + 2 s for the Z street, 20 s in all, so 18.5
  // s falls in the Z amber and 20.1 s is back at the X green. The offset of 10 s is half a cycle,
  // which swaps the streets at time 0. Crossing -1 stands for no crossing and is green both ways.
  const Row rows[] = {
      {0, 0.0f, LightColour::Green, LightColour::Red},  {0, 7.9f, LightColour::Green, LightColour::Red},
      {0, 8.1f, LightColour::Amber, LightColour::Red},  {0, 10.1f, LightColour::Red, LightColour::Green},
      {0, 18.5f, LightColour::Red, LightColour::Amber}, {0, 20.1f, LightColour::Green, LightColour::Red},
      {1, 0.0f, LightColour::Red, LightColour::Green},  {-1, 3.0f, LightColour::Green, LightColour::Green},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.crossing) + " at " + std::to_string(row.time));
    EXPECT_EQ(g.light(row.crossing, 0, row.time), row.x);
    EXPECT_EQ(g.light(row.crossing, 1, row.time), row.z);
  }
}

// A long ground, one lane along +Z from z = 0 to z = 100 ending at a crossing whose Z street
// is red for the first 10 s, and cars on the raycast drive.
class TrafficTest : public testing::SceneFixture {
 protected:
  TrafficTest() {
    SceneObject& ground = rt().createObject("Ground");
    ground.setTag("Street");
    // The box is 1 m high, so its top lies at y = 0, level with the lanes; along z it reaches from
    // -50 to 150.
    ground.setPosition({0.0f, -0.5f, 50.0f});
    auto& box = ground.addComponent<physics::BoxShape>();
    box.size = {60.0f, 1.0f, 200.0f};
    box.refresh();
    SceneObject& net = rt().createObject("Lanes");
    lanes = &net.addComponent<TrafficLanes>();
    LaneGraph g;
    std::string error;
    // The second lane starts 12 m past the end of the first, leaving the crossing between them,
    // and names itself as next so that it is no dead end.
    EXPECT_TRUE(g.parse(nlohmann::json::parse(R"({"crossings": [{"position": [0, 0, 100]}],
        "lanes": [{"from": [0, 0, 0], "to": [0, 0, 100], "crossing": 0, "axis": 1, "next": [1]},
                  {"from": [0, 0, 112], "to": [0, 0, 180], "next": [1]}]})"),
                        error))
        << error;
    lanes->setGraph(g);
  }

  // Builds a drivable car facing +Z with its origin at the given z. The box is 4.2 m long and
  // centred on the origin along z, so the front is at z + 2.1 and the rear at z - 2.1; the tests
  // count on this when they measure gaps.
  SceneObject& car(float z, const std::string& tag = "MovingVehicle") {
    SceneObject& o = rt().createObject("Car");
    o.setTag(tag);
    o.setPosition({0.0f, 0.6f, z});
    o.addComponent<physics::PhysicsBody>().setMass(800.0f);
    auto& box = o.addComponent<physics::BoxShape>();
    box.size = {1.8f, 1.0f, 4.2f};
    box.center = {0.0f, 0.5f, 0.0f};
    box.refresh();
    auto& wheels = o.addComponent<physics::RaycastVehicle>();
    wheels.wheels = {{-0.8f, 0.1f, 1.4f}, {0.8f, 0.1f, 1.4f}, {-0.8f, 0.1f, -1.4f}, {0.8f, 0.1f, -1.4f}};
    o.addComponent<AIVehicle>();
    o.addComponent<VehicleControl>();
    return o;
  }
  // Converts to frames of 0.02 s, so 8 s is 400 frames. Rounding matters because the float
  // division may land just under a whole number and would lose a frame if cut off.
  void seconds(float s) { frames(static_cast<int>(std::lround(s / 0.02f))); }
  // This is the speed the vehicle really has on its wheels, unlike AIVehicle::forwardSpeed, which
  // is the speed its driver asks for. It is signed, hence the abs in the checks for standing
  // still.
  static float speed(SceneObject& o) { return o.component<physics::RaycastVehicle>()->forwardSpeed(); }

  TrafficLanes* lanes = nullptr;
};

TEST_F(TrafficTest, ACarWaitsAtTheRedLightAndGoesOnGreen) {
  SceneObject& c = car(60.0f);
  seconds(8.0f);
  // The graph text sets no stopLine, so the 0.5 here has to match the graph's default.
  const float stopLine = 100.0f - 0.5f;        // the lane's end, less the stop line
  EXPECT_LT(c.position().z, stopLine - 2.0f);  // its front (2.1 m ahead) short of the line
  // The lower bound of 94.5 shows that the car drove up to the light from z = 60 instead of
  // halting early.
  EXPECT_GT(c.position().z, stopLine - 5.0f);
  EXPECT_LT(std::abs(speed(c)), 0.3f);
  EXPECT_LT(std::abs(c.position().x), 0.5f);  // on its lane
  seconds(6.0f);                              // the Z street has been green for 4 s
  // Beyond z = 100 the first lane has ended, so the car has also found its way into the crossing.
  EXPECT_GT(c.position().z, 104.0f);
  EXPECT_GT(speed(c), 3.0f);
}

TEST_F(TrafficTest, ACarDrivesItsLaneAtCruiseSpeed) {
  SceneObject& c = car(2.0f);
  c.setEulerAngles({0.0f, 20.0f, 0.0f});  // starts off its heading: it steers back onto the lane
  seconds(6.0f);
  EXPECT_NEAR(speed(c), c.component<AIVehicle>()->cruiseSpeed, 1.0f);
  // Without steering, a heading 20 degrees off would carry the car more than 8 m sideways over the
  // 23 m it has to cover at least.
  EXPECT_LT(std::abs(c.position().x), 0.6f);
  EXPECT_GT(c.position().z, 25.0f);
}

TEST_F(TrafficTest, ACarKeepsItsDistanceFromTheVehicleAhead) {
  SceneObject& parked = car(40.0f, "StationaryVehicle");
  parked.component<AIVehicle>()->setEnabled(false);  // a parked car: no driver of its own
  SceneObject& c = car(5.0f);
  seconds(9.0f);
  // Measured from bumper to bumper, each car reaching 2.1 m from its origin. It starts at 37.9 -
  // 7.1 = 30.8 m, so the upper bound of 8 m proves that the car did close up.
  const float gap = (parked.position().z - 2.1f) - (c.position().z + 2.1f);
  EXPECT_GT(gap, 2.0f);
  EXPECT_LT(gap, 8.0f);
  EXPECT_LT(std::abs(speed(c)), 0.3f);
}

TEST_F(TrafficTest, PullHoldsTheDriverForAFrameAndForwardSpeedRisesAgainFromZero) {
  SceneObject& c = car(2.0f);
  auto* ai = c.component<AIVehicle>();
  seconds(3.0f);
  // The car must be asking for real speed first, or the zeros below would prove nothing.
  ASSERT_GT(ai->forwardSpeed, 5.0f);
  for (int i = 0; i < 5; ++i) {  // held: the rope sets it every frame
    ai->pull = true;
    frame();
    EXPECT_FALSE(ai->pull);
    EXPECT_EQ(ai->forwardSpeed, 0.0f);
  }
  frame();  // let go: it asks for speed again, by its acceleration
  EXPECT_NEAR(ai->forwardSpeed, ai->acceleration * 0.02f, 1e-4f);
  // Here the field is zeroed without pull. The next value still grows from zero, which shows that
  // the driver builds on the field itself and keeps no other copy of its speed.
  ai->forwardSpeed = 0.0f;  // the rope's stop of a car
  frame();
  EXPECT_NEAR(ai->forwardSpeed, ai->acceleration * 0.02f, 1e-4f);
}

TEST_F(TrafficTest, TheFirstDriverToSeeTheBlastFlagClearsIt) {
  car(10.0f).setName("First");
  car(40.0f).setName("Second");
  // Both drivers get a frame before the log is cleared, so lines from their start are not counted.
  frame();
  log::clearCaptured();
  // The flag belongs to the run and is shared by all drivers. The first to update takes it down,
  // so the second finds it already false in the same frame and logs nothing.
  common::GameRun::of(rt()).blast = true;
  frame();
  EXPECT_FALSE(common::GameRun::of(rt()).blast);
  const auto lines = log::capturedLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("First") != std::string::npos; }),
            1);
  EXPECT_FALSE(log::captured("Second"));
}

TEST_F(TrafficTest, ARopedCarRollsToAHaltAndDrivesOnWhenReleased) {
  // The goat beside the lane, looking across it.
  SceneObject& goat = rt().createObject("Player");
  goat.setPosition({-15.0f, 1.0f, 30.0f});
  goat.setEulerAngles({0.0f, 90.0f, 0.0f});
  SceneObject& cam = rt().createObject("cam", &goat);
  SceneObject& origin = rt().createObject("RopeOrigin", &goat);
  auto& line = origin.addComponent<graphics::LineShape>();
  line.visible = false;
  auto& body = goat.addComponent<player::PlayerBehaviour>();
  body.cam = &cam;
  auto& camera = goat.addComponent<player::CameraBehaviour>();
  body.cameraBehaviour = &camera;
  auto& rope = goat.addComponent<rope::ropethrowscript>();
  rope.pbb = &body;
  rope.gb = &origin;
  // This replaces the fixture's graph with a single lane without a crossing, so no red light can
  // stop the car and any halt comes from the rope. The aim crosses the lane at z = 30, 25 m ahead
  // of where the car starts.
  lanes->setGraph([] {
    LaneGraph g;
    std::string error;
    g.parse(nlohmann::json::parse(R"({"lanes": [{"from": [0, 0, 0], "to": [0, 0, 190], "next": [0]}]})"), error);
    return g;
  }());
  testing::HeldInput keys(rt().input());

  SceneObject& c = car(5.0f);
  keys.hold(input::kK);  // until the car crosses the aim
  // The limit of 400 frames, 8 s, ends the wait if the car is never caught; the assertion after it
  // then reports that.
  for (int i = 0; i < 400 && !rope.cancelpull; ++i) frame();
  keys.release(input::kK);
  ASSERT_TRUE(rope.cancelpull);
  EXPECT_EQ(rope.centerHit.object(), &c);
  // The car is still moving fast when caught, so the standstill checked next is the work of the
  // rope.
  EXPECT_GT(speed(c), 5.0f);
  seconds(4.0f);
  EXPECT_LT(std::abs(speed(c)), 0.3f);  // held: it rolled to a halt

  // A single frame with this key down is enough to let go of the car.
  keys.hold(input::k1);
  frame();
  keys.release(input::k1);
  EXPECT_FALSE(rope.cancelpull);
  seconds(4.0f);
  EXPECT_GT(speed(c), 5.0f);  // released: it drives on
}

}  // namespace
}  // namespace hw::city
