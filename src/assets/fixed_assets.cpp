/*
 * Reads palettes and lookup tables through the global dataSource only after the size the source
 * stores for that name matches the expected size. readFixed finds the path, the offset and the
 * stored size, and then hands the path and offset to readPalette or readTable. The name list
 * serves only fixedAssetSize; the readers accept any name.
 */
#include "assets/fixed_assets.h"

#include "assets/data_source.h"
#include "assets/files.h"
#include "assets/palette.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

struct FixedAsset {
    const char* name;
    uint32_t size;
};

// Short names for the byte counts of palette.h, used only to keep the table below compact.
constexpr uint32_t P = kPaletteBytes, T = kTableBytes;
constexpr FixedAsset kFixedAssets[] = {
    {"trans01.gn", T},  {"pal01.cat", P},   {"pal01.sal", P},   {"trans01.sal", T},
    {"trans02.sal", T}, {"taula01.sal", T}, {"pal01.spi", P},   {"trans01.spi", T},
    {"trans02.spi", T}, {"pal01.tun", P},   {"trans01.tun", T}, {"pal01.t3d", P},
    {"trans01.t3d", T}, {"trans02.t3d", T}, {"pal01.esf", P},   {"trans01.esf", T},
    {"trans02.esf", T}, {"pal01.lle", P},   {"trans01.lle", T}, {"Col1.map", P},
};

// The lengths are compared first; each character is cast to unsigned char because tolower is
// undefined for negative values other than EOF.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The asset's size as the data source has it: its entry, or its own file.
uint32_t storedSize(const char* name, const std::string& path) {
    // In archive mode the size is the directory entry's, and an unknown name is error 40 inside
    // sizeOf.
    if (dataSource.isArchive()) return dataSource.sizeOf(name);
    FILE* f = openFile(path.c_str(), "rb");
    // Closes the file if fileLength's fatal error is taken over by the hook and returns here.
    FileGuard guard(f);
    const int32_t length = fileLength(f);
    // Released before closing, so the close is the checked one and the guard does not close the
    // file a second time.
    closeFile(guard.release());
    return uint32_t(length);
}

uint8_t* readFixed(const char* name, uint32_t size, uint8_t* (*read)(const char*, uint32_t)) {
    const std::string path = dataSource.pathFor(name);
    // 0 in directory mode, so the reader starts at the beginning of the asset's own file.
    const uint32_t offset = dataSource.offsetOf(name);
    const uint32_t stored = storedSize(name, path);
    // For example, a 65536-byte table named as a palette reports "Size: 65536, not 768.".
    if (stored != size) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "FileName: %s. Size: %u, not %u.", name,
                      unsigned(stored), unsigned(size));
        fatalError(17, detail);
        return nullptr; // only when the error hook took the error over
    }
    return read(path.c_str(), offset);
}

} // namespace

uint8_t* readPaletteAsset(const char* name) {
    return readFixed(name, kPaletteBytes, readPalette);
}

uint8_t* readTableAsset(const char* name) {
    return readFixed(name, kTableBytes, readTable);
}

// A linear search ignoring case; a name not in the list gives 0.
uint32_t fixedAssetSize(std::string_view name) {
    for (const FixedAsset& a : kFixedAssets)
        if (sameName(a.name, name)) return a.size;
    return 0;
}
