#pragma once
// The soundtrack's timeline: when each scene runs while the music plays, and where the sync
// events fall. Scenes that end themselves have lengths fixed by their clock: a scene that
// ends at clock C with speed S lasts C / (0.06968641 x S) ms. The music's sections are fitted
// to those lengths beat by beat, and the events are placed on rows of known time.
#include "assets/scene_table.h"
#include "forge/music/arrange.h"

#include <string>
#include <vector>

namespace forge {

// The scenes' speeds, end clocks and end events come from the show's SceneTable.
constexpr int kClosingScene = kSceneCount; // the section of the closing part

// One display frame at speed 1, in seconds (1 / 69.68641 frames per second).
constexpr double kFrameSeconds = 1.0 / 69.68641;

// How long before a scene's own end its end event comes. A scene that ends itself moves on
// at once, so an end event that came after that would reach the next scene and end it too
// (153 ends Foc, Lletres and Anim2 as well); coming a little early only trims the last
// frames. The lead covers the player's timing (rounding of its tick lengths, the blocks it
// renders) and the small lag of the scenes' starts.
constexpr double kEndEventLead = 0.25;

// Length in seconds of a scene that ends itself at `endClock` with `speed`.
double sceneSeconds(int endClock, float speed);

// How long a row lasts as the show's player renders it. A tick is 2.5 / tempo seconds, but the
// music library renders a whole number of frames per tick at the player's 44.1 kHz and drops
// the fraction (tempo 115: 958 frames, not 958.7), so its rows come a little early; summed
// over the soundtrack that is 0.15 s. Rows are six ticks (the module's speed).
constexpr int kPlayerRate = 44100;
constexpr int kTicksPerRow = 6;
double rowSeconds(int tempo);
// The same row in sample frames at the player's rate: a whole number.
int rowFrames(int tempo);

// Sets every section's beat tempos. Sections of scenes that end themselves are fitted so that
// the next section starts where the next scene does; the others keep their nominal tempo.
void planTempos(std::vector<Section>& sections);

struct TimelineEvent {
    int scene;
    uint8_t value;
    int row;     // row of the whole song (all sections' rows in a row)
    double time; // seconds from the start of the music
};

struct TimelineScene {
    double start = 0; // seconds from the start of the music
    double end = 0;
    // Where the scene's section starts in the module: its first order (every section starts a
    // pattern of its own) and the sample frame at the player's rate of its first row. The show
    // starts the music there to start at this scene.
    int order = 0;
    uint64_t frame = 0;
};

struct Timeline {
    std::vector<TimelineScene> scenes; // kSceneCount entries
    std::vector<TimelineEvent> events; // in the order the music plays them
    std::vector<double> sectionStart;  // seconds, one per section
    int closingOrder = 0;    // the closing part's section, as TimelineScene's order and frame
    uint64_t closingFrame = 0;
    double loopStart = 0, loopEnd = 0; // the closing part's loop
};

// Times of rows and events once the tempos are set. End events sit on the first row of the
// next section, so each section's downbeat meets the scene change.
Timeline buildTimeline(const std::vector<Section>& sections);

// Empty when every event lies inside its scene's span and the scenes follow one another;
// otherwise what is wrong.
std::string checkTimeline(const Timeline& timeline);

// The readable timeline written next to the module.
std::string timelineText(const Timeline& timeline);

} // namespace forge
