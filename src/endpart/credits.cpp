/*
 * Reads the credits text and steps its display: readCredits hands the named entry's bytes to
 * parseCredits, and creditsStep acts on the fade and line ticks, clearing each after acting on it.
 */
#include "endpart/credits.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "core/clock.h"

#include <vector>

// An archive entry gives its own size; a plain file uses its full length. A size of zero skips the
// read and leaves no lines.
void readCredits(const char* name, CreditsText& credits) {
    const char* path = dataSource.pathFor(name);
    const uint32_t offset = dataSource.offsetOf(name);
    FILE* file = openFile(path, "rt");
    const uint32_t size =
        dataSource.isArchive() ? dataSource.sizeOf(name) : uint32_t(fileLength(file));
    seekFile(file, long(offset), 0);
    std::vector<char> text(size);
    if (size) readBlock(text.data(), 1, size, file);
    closeFile(file);
    parseCredits(text.data(), size, credits);
}

void fadeCreditsArea(uint8_t* screen) {
    for (int y = 120; y < 360; ++y) {
        uint8_t* row = screen + y * 640;
        for (int x = 320; x < 640; ++x)
            if (row[x] > 192) row[x] = uint8_t(row[x] - 3);
    }
}

void creditsStep(CreditsText& credits, uint8_t* screen) {
    if (fadeTick.load(std::memory_order_relaxed)) {
        fadeCreditsArea(screen);
        fadeTick.store(0, std::memory_order_relaxed);
    }
    if (credits.nextLine < credits.lineCount && lineTick.load(std::memory_order_relaxed)) {
        const CreditLine& line = credits.lines[credits.nextLine];
        if (credits.font)
            drawText(credits.font, screen, line.column, uint16_t(credits.nextSlot * 40), 255,
                     line.text.c_str(), true);
        // Slots cycle 3, 4, 5, 6, 7, 3, so lines land on rows 120, 160, ..., 280 and then
        // overwrite from row 120.
        credits.nextSlot = credits.nextSlot == 7 ? 3 : credits.nextSlot + 1;
        ++credits.nextLine;
        lineTick.store(0, std::memory_order_relaxed);
    }
}

bool creditsDone(const CreditsText& credits) {
    return credits.nextLine >= credits.lineCount;
}
