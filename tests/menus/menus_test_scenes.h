#pragma once
// Small scenes for the menu tests, written as scene files are.

namespace hw::menus {

/// The main menu's screens, the selection panel (hidden, as the menu starts it), the popups
/// and two sound sources, one on the goat (tag "Player").
inline constexpr const char* kMenuScene = R"({
  "objects": [
    {"name": "Menu", "components": [{"type": "UiPanel"}], "children": [
      {"name": "VolOn", "components": [{"type": "UiButton", "label": "Sound on"}]},
      {"name": "VolOff", "components": [{"type": "UiButton", "label": "Sound off"}]}
    ]},
    {"name": "Selection", "components": [
      {"type": "UiPanel"},
      {"type": "GoatSelection",
       "goats": ["SelGoat0", "SelGoat1", "SelGoat2"], "price": ["Selection/Price1", "Selection/Price2"],
       "details": ["Selection/Details0", "Selection/Details1", "Selection/Details2"],
       "buy1": "Selection/Buy1", "buy2": "Selection/Buy2",
       "play1": "Selection/Play1", "play2": "Selection/Play2", "play3": "Selection/Play3",
       "menu": "Menu", "goatSelection": "Selection", "warn1": "Selection/Warn1", "warn2": "Selection/Warn2",
       "coinText": "Selection/Bank"}
     ], "children": [
      {"name": "Bank", "components": [{"type": "UiLabel"}]},
      {"name": "Price1"}, {"name": "Price2"},
      {"name": "Details0"}, {"name": "Details1"}, {"name": "Details2"},
      {"name": "Buy1"}, {"name": "Buy2"}, {"name": "Play1"}, {"name": "Play2"}, {"name": "Play3"},
      {"name": "Warn1"}, {"name": "Warn2"}, {"name": "WatchVideoBar", "active": false}
    ]},
    {"name": "SelGoat0"}, {"name": "SelGoat1"}, {"name": "SelGoat2"},
    {"name": "Ratings", "active": false},
    {"name": "GoatPackPanel"}, {"name": "CoinsPackPanel"},
    {"name": "Goat0"}, {"name": "Goat1"}, {"name": "Goat2"},
    {"name": "GoatDisplay", "active": false},
    {"name": "MenuGoatDisplay"},
    {"name": "Unlock50"}, {"name": "UnlockGoats"}, {"name": "RatePopup", "active": false},
    {"name": "CrossPromo"}, {"name": "NoInternet", "active": false},
    {"name": "Logic", "components": [
      {"type": "MainMenuScript", "menu": "Menu", "goatSelection": "Selection", "volOn": "Menu/VolOn",
       "volOff": "Menu/VolOff", "ratings": "Ratings", "goats": ["Goat0", "Goat1", "Goat2"],
       "goatPack": "GoatPackPanel", "coinsPack": "CoinsPackPanel", "GoatDisplay": "GoatDisplay"}
    ]},
    {"name": "Popups", "components": [
      {"type": "PopupManager", "unlock50": "Unlock50", "unlockgoats": "UnlockGoats", "ratepopup": "RatePopup",
       "GoatDisplay": "GoatDisplay", "MenuGoatDisplay": "MenuGoatDisplay",
       "watchvideobar": "Selection/WatchVideoBar", "crosspromo": "CrossPromo", "checkinternet": "NoInternet"},
      {"type": "WatchVideoScript"}
    ]},
    {"name": "Speaker", "components": [{"type": "SoundSource"}, {"type": "MusicScript"}]},
    {"name": "Goatling", "tag": "Player", "components": [{"type": "SoundSource"}, {"type": "MusicScript"}]}
  ]
})";

/// The play scene's HUD over a bare goat: its life is set by the tests.
inline constexpr const char* kHudScene = R"({
  "templates": [{"name": "DeathAdvert"}],
  "objects": [
    {"name": "Goat", "tag": "Player", "components": [{"type": "PlayerBehaviour"}]},
    {"name": "Canvas", "components": [{"type": "UiPanel"}], "children": [
      {"name": "Health", "components": [{"type": "UiSprite"}]},
      {"name": "Crime", "components": [{"type": "UiSprite", "shape": "star", "fillDirection": "bottomToTop"}]},
      {"name": "Coins", "components": [{"type": "UiLabel"}]},
      {"name": "Icon0"}, {"name": "Icon1"}, {"name": "Icon2"},
      {"name": "Stick", "active": false}, {"name": "RopeButton", "active": false}
    ]},
    {"name": "PausePanel"},
    {"name": "GameEnd", "active": false},
    {"name": "Jet"},
    {"name": "Rebirth", "active": false},
    {"name": "DeathAnim", "components": [{"type": "AnimationController", "layers": [
      {"name": "Base", "states": [{"name": "idle", "length": 1, "loop": true}, {"name": "death", "length": 1}]}]}]},
    {"name": "Hud", "components": [
      {"type": "InGameUIScript", "adss": {"template": "DeathAdvert"}, "playerbe": "Goat",
       "healthbar": "Canvas/Health", "crimeStar": "Canvas/Crime", "paused": "PausePanel", "gameend": "GameEnd",
       "canva": "Canvas", "jet": "Jet", "controls": ["Canvas/Stick", "Canvas/RopeButton"],
       "UIgoats": ["Canvas/Icon0", "Canvas/Icon1", "Canvas/Icon2"], "coinText": "Canvas/Coins",
       "anim": "DeathAnim", "rebirth": "Rebirth"},
      {"type": "FPSDisplay"}
    ]}
  ]
})";

}  // namespace hw::menus
