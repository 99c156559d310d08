#pragma once
// The one table of the show's twelve scenes, in show order: how the framework sets each up and
// steps it, and how it ends. The show's running order, the placeholder scenes and the forge's
// timeline (which fits the music to the scenes) all read it.
#include <cstdint>
#include <string_view>

constexpr int kSceneCount = 12;

enum class SceneEnd : uint8_t {
    Itself,         // at its end clock; the music sends no end event
    ItselfAndEvent, // at its end clock, and the music's end event comes with it
    Music,          // only on the music's end event
};

struct SceneInfo {
    const char* name;
    const char* marker; // development mode: this file in the working directory means "precalc done"
    int32_t width, height; // of the scene's own frame, buffers[0]
    int32_t timeStep;      // clock advance per step (times the speed); 0: real time only
    int32_t paletteMode;   // nonzero: black start palette, zero: white
    float speed;           // the clock's speed while the scene runs
    bool setScenePalette;  // set the scene's palette at its second frame
    int32_t endClock;      // clock at which the scene ends itself; 0: never
    SceneEnd end;
    uint8_t endEvent; // the music's sync event that ends the scene; 0: none
};

// Sync numbers: 153 and 152 end a scene; the others are the scenes' own cues.
inline constexpr SceneInfo SceneTable[kSceneCount] = {
    {"GrupName", "GrupName.dat", 320, 200, 0, 1, 1.38f, false, 1527, SceneEnd::ItselfAndEvent, 153},
    {"Catedral", "Catedral.dat", 320, 200, 0, 1, 0.385f, true, 1650, SceneEnd::Itself, 0},
    {"Sala", "Sala.dat", 320, 200, 0, 1, 0.45f, false, 1100, SceneEnd::Itself, 0},
    {"Spiral", "Spiral.dat", 320, 200, 0, 1, 2.2f, true, 3928, SceneEnd::ItselfAndEvent, 153},
    {"Foc", "Foc.dat", 320, 200, 0, 0, 1.0f, false, 0, SceneEnd::Music, 153},
    {"TunnelMo", "TunnelMo.dat", 320, 200, 0, 1, 0.68f, true, 1250, SceneEnd::Itself, 0},
    {"Anim1", "Anim1.dat", 320, 200, 0, 1, 1.9f, true, 0, SceneEnd::Music, 152},
    {"Group", "Group.dat", 320, 200, 0, 1, 1.0f, true, 0, SceneEnd::Music, 153},
    {"Tunnel3D", "Tunnel3D.dat", 320, 200, 0, 1, 0.625f, true, 550, SceneEnd::ItselfAndEvent, 152},
    {"Esfera", "Esfera.dat", 320, 200, 0, 1, 0.25f, true, 900, SceneEnd::ItselfAndEvent, 153},
    {"Lletres", "Lletres.dat", 320, 200, 0, 1, 1.0f, false, 2500, SceneEnd::ItselfAndEvent, 153},
    {"Anim2", "Anim2.dat", 320, 200, 0, 1, 1.0f, true, 0, SceneEnd::Music, 153},
};

// The show-order number of the scene called `name`; a name not in the table does not compile.
consteval int sceneNumber(std::string_view name) {
    for (int k = 0; k < kSceneCount; ++k)
        if (SceneTable[k].name == name) return k;
    throw "no scene of that name";
}
