#pragma once
// Dear ImGui and the two backends of Debian's libimgui.a that the window uses (SDL2 events,
// OpenGL 3 drawing). The backend headers include "imgui.h" by a bare name that our include
// path does not reach, so their entry points are declared here.

#include <imgui/imgui.h>

struct SDL_Window;
typedef union SDL_Event SDL_Event;

bool ImGui_ImplSDL2_InitForOpenGL(SDL_Window* window, void* glContext);
void ImGui_ImplSDL2_Shutdown();
void ImGui_ImplSDL2_NewFrame();
bool ImGui_ImplSDL2_ProcessEvent(const SDL_Event* event);

bool ImGui_ImplOpenGL3_Init(const char* glslVersion);
void ImGui_ImplOpenGL3_Shutdown();
void ImGui_ImplOpenGL3_NewFrame();
void ImGui_ImplOpenGL3_RenderDrawData(ImDrawData* drawData);
