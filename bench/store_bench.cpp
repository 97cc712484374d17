// Settings-store get and set cost: the game reads and writes keys every frame, so both must
// stay plain in-memory operations (targets: get under 40 ns, set under 60 ns).

#include "common/saved_keys.h"
#include "platform/log/log.h"
#include "platform/store/settings_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using hw::store::SettingsStore;

// A store with the game's keys and a few of other packages, as in a played save.
std::unique_ptr<SettingsStore> filledStore() {
  hw::log::setConsoleEnabled(false);
  auto store = SettingsStore::inMemory();
  int i = 0;
  for (const auto& key : hw::common::kSavedKeys) {
    if (key.type == hw::store::ValueType::Float)
      store->setFloat(key.name, 0.05f * static_cast<float>(i));
    else
      store->setInt(key.name, i);
    ++i;
  }
  for (int k = 0; k < 40; ++k) store->setInt("ui.package.key" + std::to_string(k), k);
  return store;
}

void BM_GetInt(benchmark::State& state) {
  auto store = filledStore();
  for (auto _ : state) benchmark::DoNotOptimize(store->getInt(hw::common::kTotalCoins));
}
BENCHMARK(BM_GetInt);

void BM_GetFloat(benchmark::State& state) {
  auto store = filledStore();
  for (auto _ : state) benchmark::DoNotOptimize(store->getFloat(hw::common::kCrimeRate));
}
BENCHMARK(BM_GetFloat);

void BM_GetIntAbsent(benchmark::State& state) {
  auto store = filledStore();
  for (auto _ : state) benchmark::DoNotOptimize(store->getInt("neverWritten"));
}
BENCHMARK(BM_GetIntAbsent);

void BM_SetIntExisting(benchmark::State& state) {
  auto store = filledStore();
  std::int32_t v = 0;
  for (auto _ : state) store->setInt(hw::common::kGameCoins, ++v);
  benchmark::DoNotOptimize(store->getInt(hw::common::kGameCoins));
}
BENCHMARK(BM_SetIntExisting);

void BM_SetFloatExisting(benchmark::State& state) {
  auto store = filledStore();
  float v = 0.0f;
  for (auto _ : state) store->setFloat(hw::common::kCrimeRate, v += 0.05f);
  benchmark::DoNotOptimize(store->getFloat(hw::common::kCrimeRate));
}
BENCHMARK(BM_SetFloatExisting);

// The same set on a store with a file behind it: must cost the same, no disk in the path.
void BM_SetIntExistingOnFile(benchmark::State& state) {
  hw::log::setConsoleEnabled(false);
  std::string pattern = (std::filesystem::temp_directory_path() / "hornwild-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  {
    auto store = SettingsStore::open(pattern);
    std::int32_t v = 0;
    for (auto _ : state) store->setInt(hw::common::kGameCoins, ++v);
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
}
BENCHMARK(BM_SetIntExistingOnFile);

}  // namespace
