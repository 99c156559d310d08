/*
 * Holds the table of every asset the show reads, with the printable names of the asset kinds. The
 * table is built once, on the first call to `manifest`, and the same vector is returned every time
 * after that. Rows are grouped under comments naming the scene that reads them, in the order the
 * show plays them. Each row gives the name, kind, width, height, the scenes that read it, who
 * makes it, and whether it is ready.
 */
#include "forge/manifest.h"

namespace forge {

namespace {
// Single-letter aliases keep each row on one line. They change nothing in the entries they build.
constexpr AssetKind P = AssetKind::Picture, F = AssetKind::Font, C = AssetKind::Palette,
                    T = AssetKind::Table, M = AssetKind::Model, A = AssetKind::Path,
                    X = AssetKind::Text;
// Forge rows are written by this tool's units, and Precalc rows are produced by the show's own
// precalc. A scene may mix both: Spiral's palette comes from the forge while its two tables come
// from its precalc.
constexpr Origin Forge = Origin::Forge, Precalc = Origin::Precalc;
// Every row in this table is marked Ready, so the check treats each one as required.
constexpr bool Ready = true, ToCome = false;
} // namespace

// Texture pictures named inside the 3DS models (Catedral, Sala, TunnelMo) are listed beside
// their models: their names come from the models' texture groups (Sala's with the "s_" rule).
const std::vector<ManifestEntry>& manifest() {
    // A function-local static is built on the first call, and that start-up is thread-safe in
    // C++11. The reference returned stays valid for the rest of the program. The readers field
    // lists scene names separated by spaces: "GrupName Lletres" on gn07.gif means two scenes read
    // it, and font1.gif is shared by three. Picture sizes are exact, such as 256 x 256 textures,
    // 320 x 200 full screens, 512 x 512 for gn06.gif and 64 x 64 for the fl pictures. Fonts carry
    // 8 x 8 as their smallest glyph size, and every other kind carries 0 x 0.
    static const std::vector<ManifestEntry> entries = {
        // GrupName
        {"gn01.gif", P, 256, 256, "GrupName", Forge, Ready},
        {"gn02.gif", P, 256, 256, "GrupName", Forge, Ready},
        {"gn03.gif", P, 256, 256, "GrupName", Forge, Ready},
        {"gn04.gif", P, 256, 256, "GrupName", Forge, Ready},
        {"gn05.gif", P, 256, 256, "GrupName", Forge, Ready},
        {"gn06.gif", P, 512, 512, "GrupName", Forge, Ready},
        {"fonslle.gif", P, 256, 256, "GrupName", Forge, Ready},
        {"gn07.gif", P, 320, 200, "GrupName Lletres", Forge, Ready},
        {"trans01.gn", T, 0, 0, "GrupName", Precalc, Ready},
        {"font1.gif", F, 8, 8, "GrupName Group Lletres", Forge, Ready},
        // Catedral
        {"pal01.cat", C, 0, 0, "Catedral", Precalc, Ready},
        {"catedral.3ds", M, 0, 0, "Catedral", Forge, Ready},
        {"c_pedra.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_rajol.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_marbre.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_fusta.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_vitra.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_rosa.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_volta.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_metal.gif", P, 256, 256, "Catedral", Forge, Ready},
        {"c_maons.gif", P, 256, 256, "Catedral", Forge, Ready},
        // Sala
        {"pal01.sal", C, 0, 0, "Sala", Precalc, Ready},
        {"trans01.sal", T, 0, 0, "Sala", Precalc, Ready},
        {"trans02.sal", T, 0, 0, "Sala", Precalc, Ready},
        {"taula01.sal", T, 0, 0, "Sala", Precalc, Ready},
        {"sala.3ds", M, 0, 0, "Sala", Forge, Ready},
        {"flare1.gif", P, 256, 256, "Sala", Forge, Ready},
        {"flare2.gif", P, 256, 256, "Sala", Forge, Ready},
        {"s_rajol.gif", P, 256, 256, "Sala", Forge, Ready},
        {"s_marbre.gif", P, 256, 256, "Sala", Forge, Ready},
        {"s_pedra.gif", P, 256, 256, "Sala", Forge, Ready},
        {"s_volta.gif", P, 256, 256, "Sala", Forge, Ready},
        {"s_metal.gif", P, 256, 256, "Sala", Forge, Ready},
        {"s_aigua.gif", P, 256, 256, "Sala", Forge, Ready},
        {"s_maons.gif", P, 256, 256, "Sala", Forge, Ready},
        // Spiral: its precalc reads the palette and writes it back with the two tables.
        {"pal01.spi", C, 0, 0, "Spiral", Forge, Ready},
        {"trans01.spi", T, 0, 0, "Spiral", Precalc, Ready},
        {"trans02.spi", T, 0, 0, "Spiral", Precalc, Ready},
        {"spi01.gif", P, 256, 256, "Spiral", Forge, Ready},
        {"spi02.gif", P, 256, 256, "Spiral", Forge, Ready},
        {"fl01.gif", P, 64, 64, "Spiral", Forge, Ready},
        {"fl02.gif", P, 64, 64, "Spiral", Forge, Ready},
        {"fl03.gif", P, 64, 64, "Spiral", Forge, Ready},
        {"fl04.gif", P, 64, 64, "Spiral", Forge, Ready},
        {"spiral.3ds", M, 0, 0, "Spiral", Forge, Ready},
        {"addon.3ds", M, 0, 0, "Spiral", Forge, Ready},
        // Foc
        {"Foc1.gif", P, 320, 200, "Foc", Forge, Ready},
        // TunnelMo
        {"pal01.tun", C, 0, 0, "TunnelMo", Precalc, Ready},
        {"trans01.tun", T, 0, 0, "TunnelMo", Precalc, Ready},
        {"tunnel.3ds", M, 0, 0, "TunnelMo", Forge, Ready},
        {"t_maons.gif", P, 256, 256, "TunnelMo", Forge, Ready},
        {"t_pedra.gif", P, 256, 256, "TunnelMo", Forge, Ready},
        {"t_xapa.gif", P, 256, 256, "TunnelMo", Forge, Ready},
        {"t_terra.gif", P, 256, 256, "TunnelMo", Forge, Ready},
        {"t_aigua.gif", P, 256, 256, "TunnelMo", Forge, Ready},
        {"t_metal.gif", P, 256, 256, "TunnelMo", Forge, Ready},
        {"t_fusta.gif", P, 256, 256, "TunnelMo", Forge, Ready},
        // Anim1
        {"camera_p.a", A, 0, 0, "Anim1", Forge, Ready},
        {"camera_l.a", A, 0, 0, "Anim1", Forge, Ready},
        {"camera_t.a", A, 0, 0, "Anim1", Forge, Ready},
        {"light_p.a", A, 0, 0, "Anim1", Forge, Ready},
        {"brefl.a", A, 0, 0, "Anim1", Forge, Ready},
        {"Csg1.a", A, 0, 0, "Anim1", Forge, Ready},
        {"Cyl1.a", A, 0, 0, "Anim1", Forge, Ready},
        {"Cyl2.a", A, 0, 0, "Anim1", Forge, Ready},
        {"Ebcsg.a", A, 0, 0, "Anim1", Forge, Ready},
        {"mtext.gif", P, 256, 256, "Anim1", Forge, Ready},
        {"mtext1.gif", P, 256, 256, "Anim1", Forge, Ready},
        {"mtext2.gif", P, 256, 256, "Anim1", Forge, Ready},
        {"mtext3.gif", P, 256, 256, "Anim1", Forge, Ready},
        {"mtext7.gif", P, 256, 256, "Anim1", Forge, Ready},
        {"Paret.gif", P, 256, 256, "Anim1", Forge, Ready},
        // Group
        {"pres1.gif", P, 320, 200, "Group", Forge, Ready},
        {"Fons.gif", P, 320, 200, "Group", Forge, Ready},
        // Tunnel3D (its precalc also reads t3d04.gif)
        {"pal01.t3d", C, 0, 0, "Tunnel3D", Precalc, Ready},
        {"trans01.t3d", T, 0, 0, "Tunnel3D", Precalc, Ready},
        {"trans02.t3d", T, 0, 0, "Tunnel3D", Precalc, Ready},
        {"t3d01.gif", P, 256, 256, "Tunnel3D Esfera", Forge, Ready},
        {"t3d02.gif", P, 256, 256, "Tunnel3D", Forge, Ready},
        {"t3d04.gif", P, 256, 256, "Tunnel3D", Forge, Ready},
        {"bola.3ds", M, 0, 0, "Tunnel3D", Forge, Ready},
        // Esfera
        {"pal01.esf", C, 0, 0, "Esfera", Precalc, Ready},
        {"trans01.esf", T, 0, 0, "Esfera", Precalc, Ready},
        {"trans02.esf", T, 0, 0, "Esfera", Precalc, Ready},
        {"t3d03.gif", P, 256, 256, "Esfera", Forge, Ready},
        {"esfera.3ds", M, 0, 0, "Esfera", Forge, Ready},
        // Lletres
        {"pal01.lle", C, 0, 0, "Lletres", Forge, Ready},
        {"trans01.lle", T, 0, 0, "Lletres", Forge, Ready},
        {"lleimg01.gif", P, 256, 256, "Lletres", Forge, Ready},
        {"lleimg02.gif", P, 256, 256, "Lletres", Forge, Ready},
        {"font3.gif", F, 8, 8, "Lletres", Forge, Ready},
        {"font4.gif", F, 8, 8, "Lletres EndPart", Forge, Ready},
        // Anim2
        {"camera2p.a", A, 0, 0, "Anim2", Forge, Ready},
        {"camera2l.a", A, 0, 0, "Anim2", Forge, Ready},
        {"camera2t.a", A, 0, 0, "Anim2", Forge, Ready},
        {"camer2t2.a", A, 0, 0, "Anim2", Forge, Ready},
        {"light2p.a", A, 0, 0, "Anim2", Forge, Ready},
        {"light3p.a", A, 0, 0, "Anim2", Forge, Ready},
        {"RFusta.gif", P, 256, 256, "Anim2", Forge, Ready},
        {"RAigua.gif", P, 256, 256, "Anim2", Forge, Ready},
        {"RParets.gif", P, 256, 256, "Anim2", Forge, Ready},
        {"RFons.gif", P, 320, 200, "Anim2", Forge, Ready},
        // The closing part
        {"Col1.map", C, 0, 0, "EndPart", Forge, Ready},
        {"Text.txt", X, 0, 0, "EndPart", Forge, Ready},
    };
    // Callers keep this reference rather than a copy. The entries point at string literals, which
    // live for the whole program.
    return entries;
}

// Gives the lower-case word for a kind, used when the check reports an asset.
const char* kindName(AssetKind kind) {
    switch (kind) {
    case AssetKind::Picture:
        return "picture";
    case AssetKind::Font:
        return "font";
    case AssetKind::Palette:
        return "palette";
    case AssetKind::Table:
        return "table";
    case AssetKind::Model:
        return "model";
    case AssetKind::Path:
        return "path";
    case AssetKind::Text:
        return "text";
    }
    // This line is reached only for a value outside the seven enumerators, such as one cast from
    // an integer. Each enumerator returns above.
    return "asset";
}

} // namespace forge
