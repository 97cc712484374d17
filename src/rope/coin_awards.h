#pragma once
// Every coin award of the rope and the attack, with whether it counts as a kill.

namespace hw::rope {

enum class CoinAward {
  PedestrianCatch,       // pull catch of "1" to "5", "girl", "Human"
  OfficerCatch,          // pull catch of "police"
  ParkedCarCatch,        // pull catch of "StationaryVehicle"
  TrafficCarCatch,       // pull catch of "MovingVehicle" or "policeai"
  BikeCatch,             // pull catch of "yellow", "red", "black"
  OtherVehicleCatch,     // pull catch of "Vehicle"
  CarAttack,             // attack on a traffic or police car that has a driver
  BikeAttack,            // attack on a bike that has a rider
  PedestrianKnockDown,
  OfficerKnockDown,
};

struct CoinAwardRow {
  CoinAward award;
  int coins;
  bool kill;
};

inline constexpr CoinAwardRow kCoinAwards[] = {
    {CoinAward::PedestrianCatch, 10, true},  {CoinAward::OfficerCatch, 15, true},
    {CoinAward::ParkedCarCatch, 20, false},  {CoinAward::TrafficCarCatch, 29, true},
    {CoinAward::BikeCatch, 25, true},        {CoinAward::OtherVehicleCatch, 0, false},
    {CoinAward::CarAttack, 35, false},       {CoinAward::BikeAttack, 20, false},
    {CoinAward::PedestrianKnockDown, 15, true}, {CoinAward::OfficerKnockDown, 20, true},
};

constexpr bool coinAwardsInOrder() {
  for (int i = 0; i < static_cast<int>(sizeof(kCoinAwards) / sizeof(kCoinAwards[0])); ++i)
    if (static_cast<int>(kCoinAwards[i].award) != i) return false;
  return true;
}
static_assert(coinAwardsInOrder(), "kCoinAwards is indexed by CoinAward");

constexpr const CoinAwardRow& coinAward(CoinAward a) { return kCoinAwards[static_cast<int>(a)]; }

}  // namespace hw::rope
