#pragma once
// The fire that burns Foc's picture. Four flat byte fields of 320x202 (two margin rows below
// the 200 shown), index = row x 320 + column; a step of -1 from column 0 lands on the last
// column of the row above. A read before index 0 or at or after kFireFieldSize counts as 0.
//
//   fireStep(field, screen)  one whole step, in this order:
//     fireSpread     heat of two steps ago grows by the spread of the previous heat
//     fireIgnite     two hot spots from the show's random generator (row draw, then column)
//     fireClassify   255 burnt (view 0), 171..254 rim (flames of 80), <=170 shows the picture
//     fireRise       flames move one row up, cooling by 2, in place in increasing order
//     fireCompose    flames over the view
//     then the view's 64000 shown bytes go to the screen and the heat fields change roles.
//
// Row 0 of the view is never written: it stays as the caller left it.
#include <cstdint>

constexpr int kFireWidth = 320;
constexpr int kFireShown = 64000;     // 320 x 200
constexpr int kFireFieldSize = 64640; // 320 x 202
constexpr uint8_t kFireSeed = 80;     // flame value a burning rim seeds
constexpr uint8_t kFireBurning = 171; // heat from which a pixel is a rim
constexpr uint8_t kFireBurnt = 255;

struct FireField {
    uint8_t* heat = nullptr;          // current heat, kFireFieldSize bytes
    uint8_t* previousHeat = nullptr;  // kFireFieldSize bytes
    uint8_t* flame = nullptr;         // kFireFieldSize bytes
    uint8_t* view = nullptr;          // kFireFieldSize bytes
    const uint8_t* picture = nullptr; // kFireShown bytes
};

void fireSpread(FireField& f);
void fireIgnite(FireField& f);
void fireClassify(FireField& f);
void fireRise(FireField& f);
void fireCompose(FireField& f);
void fireStep(FireField& f, uint8_t* screen);
