// Templates of the controls, the dimming sheet, the curtain and the input dispatcher. Build them
// through Scene::Instantiate, so each component wakes with its scene data already set.
#pragma once

#include "platform/scene/GameObject.h"

namespace Templates {
// A 3.2 x 0.9 text button in the game's blue, on the "UI" layer; its label is ButtonLabel.
platform::GameObject* Button(platform::GameObject* parent);
// A square icon-only button showing "icon_pause"; SetIcon changes the picture. Its label is
// created like any other but stays empty.
platform::GameObject* IconButton(platform::GameObject* parent);
// The centred Dosis label that sits on a button face.
platform::GameObject* ButtonLabel(platform::GameObject* parent);
// A left-aligned Lato label, the size of an options row.
platform::GameObject* Label(platform::GameObject* parent);
// A 0.8 x 0.45 switch on the "Overlay UI" layer, off at start.
platform::GameObject* Toggle(platform::GameObject* parent);
// The five settings rows, built from Label and Toggle.
platform::GameObject* OptionsMenu(platform::GameObject* parent);
// A menu's sheet (UIPanel) on "Overlay UI": a bone-rimmed plum plate over a soft shadow, both
// behind anything added to it; modal unless told otherwise. Frame it with UIPanel::Frame.
platform::GameObject* Panel(platform::GameObject* parent);
// A thin bone rule of the given width for a sheet's header, on "Overlay UI".
platform::GameObject* PanelRule(platform::GameObject* parent, float width);
// A 2.4 x 0.75 text button for tabs and a list's row actions.
platform::GameObject* SmallButton(platform::GameObject* parent);
// The leaderboard screen: a dimmed, modal sheet with UILeaderboard on it.
platform::GameObject* LeaderboardScreen(platform::GameObject* parent);
// The dimming sheet on "Overlay UI", behind the screens drawn there; it starts clear.
platform::GameObject* Overlay(platform::GameObject* parent);
// The scene curtain on "Transition", hidden at start. Pass no parent: only a root object can be
// kept across scene loads.
platform::GameObject* Curtain(platform::GameObject* parent);
// The scene's touch dispatcher. It carries no collider and no tag, so it is never a target.
platform::GameObject* InputManager(platform::GameObject* parent);
}  // namespace Templates
