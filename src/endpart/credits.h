#pragma once
// The closing part's credits: the text "Text.txt", its reader, and the drawing and fading of
// its lines on the right of the 640x480 screen.
//
// The text is a sequence of words separated by white space. The word "#" ends the current
// line, the word "END" ends the text (words after the last "#" are dropped); every other word
// joins the current line after one blank, so every line begins with a blank. Both are compared
// exactly, with case. A text without "END" ends where its bytes end. At most 200 lines are
// kept, of at most 255 characters; a longer word or line is cut at 255.
//
// Lines are drawn one per line tick (every 45 frames) in colour 255, in row slots 3..7 (rows
// 120, 160, ..., 280, then again from 120 over older lines), from column 340; every fade tick
// (8 frames) lowers every pixel above 192 of rows 120..359, columns 320..639, by 3.
#include "assets/font.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kMaxCreditLines = 200;
constexpr size_t kMaxCreditChars = 255;

struct CreditLine {
    std::string text;
    uint16_t column = 340;
};

struct CreditsText {
    CreditLine lines[kMaxCreditLines];
    int32_t lineCount = 0;
    BitmapFont* font = nullptr; // owned
    int32_t nextSlot = 3;       // 3..7
    int32_t nextLine = 0;
};

// Reads the lines of a text of `size` bytes into `credits` (lineCount from 0).
void parseCredits(const char* text, size_t size, CreditsText& credits);
// Reads the named text from the DataSource (archive entry or file); failures are fatal.
void readCredits(const char* name, CreditsText& credits);

// Every pixel above 192 of rows 120..359, columns 320..639 of the 640x480 screen loses 3.
void fadeCreditsArea(uint8_t* screen);
// One credits step: a fade on the fade tick, the next line on the line tick (both cleared).
void creditsStep(CreditsText& credits, uint8_t* screen);
// All lines drawn.
bool creditsDone(const CreditsText& credits);
