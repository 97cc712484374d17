/*
 * Keeps the player's options and draws two ImGui windows over the game: the options panel and the
 * list of controls. The constructor loads the options from the file, and save() writes back a
 * change made in the panel. update() hooks the scene's options button and scales the sound
 * volumes; draw() edits the same options_, so a moved slider is heard at the next update().
 * Clicking a key in the panel sets choosing_, and takeKey() then uses the following key presses to
 * finish or cancel that choice.
 */
#include "render/options_window.h"

#include "platform/audio/sound_source.h"
#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "render/imgui_backends.h"
#include "render/sdl_keys.h"

#include <string>

namespace hw::render {

namespace {

/// A key as printed on the keyboard: letters in capitals.
std::string shownKeyName(int code) {
  std::string name = input::keyName(code);
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

}  // namespace

OptionsWindow::OptionsWindow(std::filesystem::path file) : file_(std::move(file)) {
  LoadedOptions loaded = loadOptions(file_);
  for (const std::string& p : loaded.problems) log::warn("options: {}", p);
  options_ = loaded.options;
  damaged_ = loaded.damaged;
}

void OptionsWindow::save() {
  std::string error;
  // The damaged mark is dropped only after a successful write, so the next attempt after a failure
  // still passes it on.
  if (saveOptions(file_, options_, damaged_, error)) damaged_ = false;
  else log::error("options: {}; the change holds for this run only", error);
}

// Returns true when the open choice used up the key, false when no choice is open and the key is
// free for others. Escape ends the choice without changing a key.
bool OptionsWindow::takeKey(SDL_Keycode key) {
  if (choosing_ < 0) return false;
  if (key == SDLK_ESCAPE) {
    choosing_ = -1;
    return true;
  }
  const auto code = keyCodeFromSdl(key);
  if (!code) return true;  // a key the game cannot read: keep waiting
  // A key already used by another action swaps with it, so no action is ever left keyless.
  for (size_t i = 0; i < options_.keys.size(); ++i)
    if (options_.keys[i] == *code) options_.keys[i] = options_.keys[static_cast<size_t>(choosing_)];
  // Written after the loop, which needs the chosen action's old key for the swap: with E and Q on
  // actions 0 and 1, choosing Q for action 0 first gives E to action 1, then Q to action 0.
  options_.keys[static_cast<size_t>(choosing_)] = *code;
  choosing_ = -1;
  save();
  return true;
}

// Music is told from effects by a component named MusicScript on the source's own object.
bool isMusicSource(const audio::SoundSource& source) {
  for (const auto& c : source.object().components())
    if (c->typeName() == "MusicScript") return true;
  return false;
}

// Scales a source from its base volume, not from the last result, so repeated calls don't fade it.
// With base 0.8 and the slider at 0.5 the source gets 0.4; the next call finds 0.4 equal to `set`
// and keeps 0.8. If a script writes 0.6 in between, that becomes the base and the source gets 0.3.
void OptionsWindow::applyVolumes(scene::SceneRuntime& runtime) {
  if (runtime.sceneName() != sceneName_) {
    scaled_.clear();  // the sources of the last scene are gone
    sceneName_ = runtime.sceneName();
  }
  for (audio::SoundSource* s : runtime.findComponents<audio::SoundSource>(true)) {
    auto [it, fresh] = scaled_.try_emplace(s, Scaled{s->volume, s->volume});
    // A volume someone else wrote since is the source's own again.
    if (!fresh && s->volume != it->second.set) it->second.base = s->volume;
    const float scale = isMusicSource(*s) ? options_.musicVolume : options_.effectsVolume;
    s->volume = it->second.base * scale;
    // Read back from the source, as the exact comparison above needs the very value it holds.
    it->second.set = s->volume;
  }
}

void OptionsWindow::update(scene::SceneRuntime& runtime) {
  // Each button once: it may carry other handlers too (an advert asked for on the press).
  if (scene::SceneObject* o = runtime.findByName(kOptionsButton)) {
    // A button other than the hooked one, as after a scene change, gets its own handler. The
    // handler captures `this`, so this object must outlive the buttons that can still call it.
    if (auto* b = o->component<ui::UiButton>(); b && hooked_.get() != b) {
      b->addHandler([this] { openPanel(); });
      hooked_ = b;
    }
  }
  applyVolumes(runtime);
}

void OptionsWindow::draw(float uiScale, const std::function<void(bool)>& setFullscreen) {
  ImGuiIO& io = ImGui::GetIO();
  const ImVec2 centre{io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f};
  ImGui::GetStyle().WindowRounding = 8.0f;
  if (panelOpen_) {
    // The panel takes the size of what it holds, so no label is ever cut; the font follows
    // the window's size, which keeps the whole panel on screen from 800 x 480 up.
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("Options", &panelOpen_,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::SetWindowFontScale(uiScale * kPanelFontScale);
    const float fieldWidth = 380.0f * uiScale;
    bool changed = false;
    if (ImGui::BeginTable("settings", 2, ImGuiTableFlags_SizingFixedFit)) {
      // A label in the first column and its control, without a label of its own, in the second.
      auto row = [fieldWidth](const char* label) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(label);
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(fieldWidth);
      };
      row("Music volume");
      changed |= ImGui::SliderFloat("##music", &options_.musicVolume, 0.0f, 1.0f, "%.2f");
      row("Effects volume");
      changed |= ImGui::SliderFloat("##effects", &options_.effectsVolume, 0.0f, 1.0f, "%.2f");
      row("Fullscreen (F11)");
      if (ImGui::Checkbox("##fullscreen", &options_.fullscreen)) {
        setFullscreen(options_.fullscreen);
        changed = true;
      }
      row("On-screen controls before a touch");
      changed |= ImGui::Checkbox("##touch", &options_.touchControls);
      row("Frame-rate cap (next start)");
      changed |= ImGui::SliderInt("##fps", &options_.fpsCap, PlayerOptions::kMinFps, PlayerOptions::kMaxFps);
      row("Drawing quality");
      for (const Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
        const std::string name(qualityName(q));
        // A click on the quality already chosen also returns true; the second test spares a save.
        if (ImGui::RadioButton(name.c_str(), options_.quality == q) && options_.quality != q) {
          options_.quality = q;
          changed = true;
        }
        if (q != Quality::High) ImGui::SameLine();
      }
      row("Time of day");
      for (const look::TimeOfDay t : {look::TimeOfDay::Day, look::TimeOfDay::Evening}) {
        const std::string name(look::timeOfDayName(t));
        if (ImGui::RadioButton((name + "##time").c_str(), options_.timeOfDay == t) && options_.timeOfDay != t) {
          options_.timeOfDay = t;
          changed = true;
        }
        if (t == look::TimeOfDay::Day) ImGui::SameLine();
      }
      ImGui::EndTable();
    }
    ImGui::Separator();
    ImGui::TextUnformatted("Keys: click one, then press the new key (Escape keeps it)");
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_SizingFixedFit)) {
      for (size_t i = 0; i < options_.keys.size(); ++i) {
        // The keys and keyActions() are matched by index, so both must keep the same order.
        const KeyAction& a = keyActions()[i];
        const std::string key = choosing_ == static_cast<int>(i) ? "press a key..." : shownKeyName(options_.keys[i]);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // The text after ## is not shown but keeps the ids apart when two rows show the same key.
        if (ImGui::Button((key + "##" + std::string(a.name)).c_str(), ImVec2(220.0f * uiScale, 0.0f)))
          choosing_ = static_cast<int>(i);
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(a.description.data(), a.description.data() + a.description.size());
      }
      ImGui::EndTable();
    }
    if (ImGui::Button("Default keys")) {
      options_.keys = PlayerOptions().keys;
      changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Close")) panelOpen_ = false;
    ImGui::End();
    if (changed) save();
    // Closing by the button or the title bar drops an open key choice; otherwise takeKey() would
    // go on swallowing keys with the panel hidden.
    if (!panelOpen_) choosing_ = -1;
  }
  if (overlayOpen_) {
    ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("Controls (F1)", &overlayOpen_,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove);
    ImGui::SetWindowFontScale(uiScale * kPanelFontScale);
    if (ImGui::BeginTable("controls", 2)) {
      auto row = [](const std::string& key, std::string_view what) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(key.c_str());
        ImGui::TableNextColumn();
        // The end is passed because a string_view need not be zero-terminated.
        ImGui::TextUnformatted(what.data(), what.data() + what.size());
      };
      row("W A S D, arrows", "move");
      row("right mouse + drag", "look around");
      for (size_t i = 0; i < options_.keys.size(); ++i) row(shownKeyName(options_.keys[i]), keyActions()[i].description);
      row("Escape", "pause / resume");
      row("F11", "fullscreen");
      row("F1", "this list");
      ImGui::EndTable();
    }
    ImGui::End();
  }
}

}  // namespace hw::render
