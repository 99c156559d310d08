/*
 * Builds textured surfaces by appending vertices (each with its own uv) and triangles to a
 * ModelMesh. Most shapes go through addSurface, which lays a (columns+1)×(rows+1) vertex grid from
 * a position and a mapping callback and splits each cell into two triangles. addLathe and addSweep
 * supply those callbacks and turn the grid's s and t back into profile and frame indices by
 * rounding. Box, disc, curtain, sphere and vault add their vertices and faces directly. The
 * mappers and faceTowards work afterwards on what is already in the mesh, from a given first
 * vertex or face.
 */
#include "forge/models/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace forge {

namespace {
constexpr float kTwoPi = 6.28318531f;

// Planar texture coordinates of p on a face of the given visible normal, unmirrored from
// that side: the face's s and t axes (see addBox) give u and v.
void faceAxes(Vec3 n, Vec3& s, Vec3& t) {
    // The dominant component picks the face's axes, with ties going to x first and then to z over
    // y, so a diagonal normal such as (1, 0, 1) is treated as an x face.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az) {
        s = {0, 0, n.x > 0 ? 1.0f : -1.0f};
        t = {0, 1, 0};
    } else if (az >= ay) {
        s = {n.z > 0 ? -1.0f : 1.0f, 0, 0};
        t = {0, 1, 0};
    } else {
        s = {1, 0, 0};
        t = {0, 0, n.y > 0 ? 1.0f : -1.0f};
    }
}

} // namespace

// Vertices and mapping grow together, so the mesh keeps exactly one uv per vertex; the returned
// index is the new vertex's position cast to the file's 16-bit index.
uint16_t addVertex(ModelMesh& mesh, Vec3 p, Uv uv) {
    mesh.vertices.push_back(p);
    mesh.mapping.push_back(uv);
    return uint16_t(mesh.vertices.size() - 1);
}

void addTriangle(ModelMesh& mesh, uint16_t a, uint16_t b, uint16_t c, int material,
                 uint16_t flags) {
    mesh.faces.push_back({a, b, c, flags, material});
}

// The four corners get fresh vertices that no neighbouring quad shares. The quad is split along
// p0–p2, and both triangles keep the corners' cyclic order, so they face the same way.
void addQuad(ModelMesh& mesh, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Uv t0, Uv t1, Uv t2, Uv t3,
             int material) {
    const uint16_t a = addVertex(mesh, p0, t0), b = addVertex(mesh, p1, t1),
                   c = addVertex(mesh, p2, t2), d = addVertex(mesh, p3, t3);
    addTriangle(mesh, a, b, c, material);
    addTriangle(mesh, a, c, d, material);
}

void addSurface(ModelMesh& mesh, int columns, int rows, const SurfacePosition& position,
                const SurfaceMapping& mapping, int material) {
    // The grid's vertices follow whatever the mesh already holds, so at() offsets every grid index
    // by this count.
    const size_t first = mesh.vertices.size();
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            // Columns and rows must both be at least 1. s and t run over 0..1 inclusive, so the
            // last column and row sit exactly on s = 1 and t = 1.
            const float s = float(i) / float(columns), t = float(j) / float(rows);
            const Vec3 p = position(s, t);
            addVertex(mesh, p, mapping(s, t, p));
        }
    // Vertices are row-major: with columns = 2, grid point (1, 1) is first + 1·3 + 1 = first + 4.
    auto at = [&](int i, int j) { return uint16_t(first + size_t(j * (columns + 1) + i)); };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Each cell is split along its (i, j)–(i+1, j+1) diagonal, with both triangles wound
            // the same way.
            addTriangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), material);
            addTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1), material);
        }
}

void addBox(ModelMesh& mesh, Vec3 min, Vec3 max, int material, float texelSize, bool inside) {
    const Vec3 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    auto extent = [&](Vec3 axis) {
        return std::fabs(axis.x) * half.x + std::fabs(axis.y) * half.y + std::fabs(axis.z) * half.z;
    };
    // Each of the six normals yields one quad of four unshared vertices: 24 vertices and 12 faces
    // per box.
    for (Vec3 n : normals) {
        Vec3 s, t;
        faceAxes(n, s, t);
        // Negating s alone reverses the quad's corner order, which turns its visible side inwards.
        if (inside) s = s * -1.0f; // seen from within: the other side, still unmirrored
        const float hs = extent(s), ht = extent(t);
        // c is the face's corner at −s, −t. Example: min (0,0,0), max (2,4,6), n = +x gives s = +z
        // (hs 3) and t = +y (ht 2), so c = (1,2,3) + (1,0,0) − (0,0,3) − (0,2,0) = (2,0,0).
        const Vec3 c = centre + n * extent(n) - s * hs - t * ht;
        const Vec3 ds = s * (2 * hs), dt = t * (2 * ht);
        // One texture repeat covers texelSize units, so a 6-unit side with texelSize 2 gives u1 =
        // 3.
        const float u1 = 2 * hs / texelSize, v1 = 2 * ht / texelSize;
        addQuad(mesh, c, c + ds, c + ds + dt, c + dt, {0, 0}, {u1, 0}, {u1, v1}, {0, v1}, material);
    }
}

void addLathe(ModelMesh& mesh, Vec3 centre, const std::vector<Point2>& profile, int segments,
              int material, float uRepeat, float vSize, bool inside) {
    // along holds the cumulative length along the profile, used for v so that unevenly spaced
    // profile points don't stretch the texture. For example, (1,0), (1,3), (0,3) gives 0, 3, 4.
    std::vector<float> along(profile.size(), 0.0f);
    for (size_t i = 1; i < profile.size(); ++i)
        along[i] = along[i - 1] +
                   std::hypot(profile[i].x - profile[i - 1].x, profile[i].y - profile[i - 1].y);
    // The profile needs at least two points; each profile segment is one grid row.
    const int rows = int(profile.size()) - 1;
    auto point = [&](float s, float t) {
        // Rounding t·rows recovers the profile index j that addSurface sampled, even when
        // j/rows·rows comes out a hair below j.
        const size_t k = size_t(std::lround(t * float(rows)));
        // With inside, the angle runs the other way round, which reverses every face's winding.
        // The s = 1 column repeats the s = 0 positions with u = uRepeat, so the seam needs no wrap
        // bit.
        const float a = (inside ? -kTwoPi : kTwoPi) * s;
        return Vec3{centre.x + profile[k].x * std::cos(a), centre.y + profile[k].y,
                    centre.z + profile[k].x * std::sin(a)};
    };
    // Only this lathe's faces are filtered below; earlier faces are left alone.
    const size_t firstFace = mesh.faces.size();
    addSurface(
        mesh, segments, rows, point,
        [&](float s, float t, Vec3) {
            return Uv{s * uRepeat, along[size_t(std::lround(t * float(rows)))] / vSize};
        },
        material);
    // A profile point on the axis closes the surface there: its quads are triangles.
    auto same = [&](uint16_t a, uint16_t b) {
        return length(mesh.vertices[a] - mesh.vertices[b]) < 1e-4f;
    };
    size_t kept = firstFace;
    for (size_t i = firstFace; i < mesh.faces.size(); ++i) {
        const ModelFace& f = mesh.faces[i];
        // Faces are compacted in place. The coincident vertices on the axis remain in the mesh,
        // but no face uses them any more.
        if (!same(f.a, f.b) && !same(f.b, f.c) && !same(f.c, f.a)) mesh.faces[kept++] = f;
    }
    mesh.faces.resize(kept);
}

void addCylinder(ModelMesh& mesh, Vec3 base, float radius, float height, int segments, int material,
                 float uRepeat, float vSize, bool inside) {
    // The profile has only the two wall points, so the cylinder is open at top and bottom.
    addLathe(mesh, base, {{radius, 0}, {radius, height}}, segments, material, uRepeat, vSize,
             inside);
}

void addTube(ModelMesh& mesh, Vec3 base, float outer, float inner, float height, int segments,
             int material, float uRepeat, float vSize) {
    // Outer wall up, top ring inwards, inner wall down, bottom ring outwards: one closed
    // profile seen from outside.
    addLathe(mesh, base, {{outer, 0}, {outer, height}, {inner, height}, {inner, 0}, {outer, 0}},
             segments, material, uRepeat, vSize);
}

void addSweep(ModelMesh& mesh, const std::vector<Point2>& profile,
              const std::vector<SweepFrame>& frames, int material, float uSize, float vSize) {
    // across is the cumulative length over the profile, which gives v, as along does in addLathe.
    std::vector<float> across(profile.size(), 0.0f);
    for (size_t i = 1; i < profile.size(); ++i)
        across[i] = across[i - 1] +
                    std::hypot(profile[i].x - profile[i - 1].x, profile[i].y - profile[i - 1].y);
    // Frames are the grid's rows and profile points its columns, so at least two of each are
    // needed.
    const int rows = int(frames.size()) - 1, columns = int(profile.size()) - 1;
    // The profile's points are the grid's s, the frames its t (t = k / rows).
    auto frameAt = [&](float t) { return frames[size_t(std::lround(t * float(rows)))]; };
    auto pointAt = [&](float s) { return size_t(std::lround(s * float(columns))); };
    addSurface(
        mesh, columns, rows,
        [&](float s, float t) {
            const SweepFrame f = frameAt(t);
            const Point2 q = profile[pointAt(s)];
            // The profile's x is laid along the frame's side and its y along its up.
            return f.point + f.side * q.x + f.up * q.y;
        },
        [&](float s, float t, Vec3) {
            // u along the path, v against the profile's direction: unmirrored from inside.
            return Uv{frameAt(t).distance / uSize, -across[pointAt(s)] / vSize};
        },
        material);
}

namespace {
// Frames along a path: sideOf(i, tangent) gives the profile's x axis at point i.
std::vector<SweepFrame> framesAlong(const std::vector<Vec3>& path, bool closedPath,
                                    const std::function<Vec3(size_t, Vec3)>& sideOf) {
    // A closed path gets one extra frame at k = n. It repeats path[0] but carries the whole loop's
    // length, so the closing strip's u runs on instead of jumping back to 0.
    const size_t n = path.size();
    std::vector<SweepFrame> frames;
    float distance = 0;
    for (size_t k = 0; k < n + (closedPath ? 1 : 0); ++k) {
        const size_t i = k % n;
        // For k = n on a closed path, path[k - 1] is the last point, so the closing segment is
        // counted too.
        if (k > 0) distance += length(path[i] - path[k - 1]);
        // The tangent is a central difference from the previous to the next point. At the ends of
        // an open path, the point itself stands in for the missing neighbour, giving a one-sided
        // difference.
        const Vec3 prev = closedPath || i > 0 ? path[(i + n - 1) % n] : path[i];
        const Vec3 next = closedPath || i + 1 < n ? path[(i + 1) % n] : path[i];
        const Vec3 along = normalised(next - prev);
        Vec3 side = sideOf(i, along);
        // The tangent component is removed so that side is perpendicular to the path. If sideOf
        // returns something parallel to the tangent, the result is zero, which normalised leaves
        // as zero.
        side = normalised(side - along * dot(side, along));
        // up = along × side completes the frame, so side and up span the plane across the path.
        frames.push_back({path[i], side, cross(along, side), distance});
    }
    return frames;
}
} // namespace

void addExtrusion(ModelMesh& mesh, const std::vector<Point2>& profile,
                  const std::vector<Vec3>& path, int material, float uSize, float vSize,
                  bool closedPath) {
    addSweep(mesh, profile,
             framesAlong(path, closedPath,
                         [](size_t, Vec3 along) {
                             // The side is horizontal and across the path; on a vertical stretch
                             // of path it comes out zero, by the rule in framesAlong.
                             return cross(Vec3{0, 1, 0}, along);
                         }),
             material, uSize, vSize);
}

void addExtrusion(ModelMesh& mesh, const std::vector<Point2>& profile,
                  const std::vector<Vec3>& path, Vec3 side, int material, float uSize,
                  float vSize) {
    // The fixed side is still made perpendicular to each point's tangent by framesAlong; this
    // variant only builds open paths.
    addSweep(mesh, profile, framesAlong(path, false, [&](size_t, Vec3) { return side; }), material,
             uSize, vSize);
}

void addCurtain(ModelMesh& mesh, Vec3 origin, Vec3 xAxis, const std::vector<Point2>& curve,
                float lineY, int material, float texelSize) {
    const Vec3 up{0, 1, 0};
    auto at = [&](float x, float y) { return origin + xAxis * x + up * y; };
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const Point2 a = curve[i], b = curve[i + 1];
        // Only segments running towards +x give a strip; the others are skipped.
        if (b.x <= a.x) continue;
        // Each end spans from the lower to the higher of the curve and lineY, so the panel fills
        // the gap whether the curve lies above or below the line.
        const float a0 = std::min(a.y, lineY), a1 = std::max(a.y, lineY);
        const float b0 = std::min(b.y, lineY), b1 = std::max(b.y, lineY);
        const float k = 1.0f / texelSize;
        auto corner = [&](float x, float y) {
            // v comes from the absolute height origin.y + y, so curtains placed at different
            // origins share texture rows at equal heights.
            return addVertex(mesh, at(x, y), {x * k, (origin.y + y) * k});
        };
        // A strip whose end touches the line is a triangle.
        const uint16_t p0 = corner(a.x, a0), p1 = corner(b.x, b0);
        // An end lying on the line collapses to a single vertex, and the triangle that would
        // repeat it is skipped below.
        const uint16_t p2 = b1 > b0 ? corner(b.x, b1) : p1, p3 = a1 > a0 ? corner(a.x, a1) : p0;
        if (p2 != p1) addTriangle(mesh, p0, p1, p2, material);
        if (p3 != p0) addTriangle(mesh, p0, p2, p3, material);
    }
}

void addDisc(ModelMesh& mesh, Vec3 centre, Vec3 xAxis, Vec3 yAxis, float radius, int segments,
             int material) {
    // The centre takes the texture's middle and the rim the inscribed circle, so the whole disc
    // shows the texture once.
    const uint16_t middle = addVertex(mesh, centre, {0.5f, 0.5f});
    const size_t first = mesh.vertices.size();
    for (int i = 0; i < segments; ++i) {
        const float a = kTwoPi * float(i) / float(segments);
        const float c = std::cos(a), s = std::sin(a);
        addVertex(mesh, centre + xAxis * (radius * c) + yAxis * (radius * s),
                  {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    // The rim has no closing duplicate: with segments = 4 the last triangle joins rim vertex 3
    // back to rim vertex 0.
    for (int i = 0; i < segments; ++i)
        addTriangle(mesh, middle, uint16_t(first + size_t(i)),
                    uint16_t(first + size_t((i + 1) % segments)), material);
}

void addGeodesicSphere(ModelMesh& mesh, Vec3 centre, float radius, int subdivisions,
                       int material, bool inside) {
    // The icosahedron with a corner at each pole and two rings of five between, at latitude
    // +-atan(1/2), the lower ring turned by a tenth of a turn.
    std::vector<Vec3> points = {{0, 1, 0}};
    // 1/5 + 4/5 = 1, so every ring corner already lies on the unit sphere.
    const float ringY = 1.0f / std::sqrt(5.0f), ringR = 2.0f / std::sqrt(5.0f);
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k < 5; ++k) {
            // The lower ring's half step in k turns it by 36°.
            const float a = kTwoPi * (float(k) + 0.5f * float(ring)) / 5.0f;
            points.push_back({ringR * std::cos(a), ring ? -ringY : ringY, ringR * std::sin(a)});
        }
    points.push_back({0, -1, 0});
    std::vector<std::array<uint16_t, 3>> tris;
    // This gives twenty faces: five around the top pole (index 0), ten in the band and five around
    // the bottom pole (index 11). Their winding is settled afterwards from the geometry.
    for (int k = 0; k < 5; ++k) {
        const uint16_t u0 = uint16_t(1 + k), u1 = uint16_t(1 + (k + 1) % 5);
        const uint16_t l0 = uint16_t(6 + k), l1 = uint16_t(6 + (k + 1) % 5);
        tris.push_back({0, u0, u1});
        tris.push_back({u0, l0, u1});
        tris.push_back({u1, l0, l1});
        tris.push_back({11, l1, l0});
    }
    for (int round = 0; round < subdivisions; ++round) {
        std::vector<std::array<uint16_t, 3>> next;
        // Built anew each round, the map makes the two faces on either side of an edge share one
        // midpoint vertex. After k rounds there are 10·4^k + 2 vertices, for example 42 after one
        // round.
        std::map<std::pair<uint16_t, uint16_t>, uint16_t> made; // edge -> its midpoint
        auto middle = [&](uint16_t a, uint16_t b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            if (const auto found = made.find(key); found != made.end()) return found->second;
            // The midpoint is pushed back out onto the unit sphere.
            points.push_back(normalised(points[a] + points[b]));
            return made[key] = uint16_t(points.size() - 1);
        };
        for (const auto& t : tris) {
            const uint16_t ab = middle(t[0], t[1]), bc = middle(t[1], t[2]), ca = middle(t[2], t[0]);
            next.push_back({t[0], ab, ca});
            next.push_back({ab, t[1], bc});
            next.push_back({ca, bc, t[2]});
            next.push_back({ab, bc, ca});
        }
        tris = std::move(next);
    }
    const size_t first = mesh.vertices.size();
    for (const Vec3& p : points) {
        // u lies in [0, 1); at the poles atan2(0, 0) gives u = 0.
        float u = std::atan2(p.z, p.x) / kTwoPi;
        if (u < 0) u += 1.0f;
        // v maps latitude −90°..90° to 0..1. The clamp keeps asin defined if normalisation leaves
        // |y| a hair above 1.
        const float v = 0.5f + std::asin(std::clamp(p.y, -1.0f, 1.0f)) / (kTwoPi * 0.5f);
        addVertex(mesh, centre + p * radius, {u, v});
    }
    const size_t firstFace = mesh.faces.size();
    for (const auto& t : tris) {
        const uint16_t a = uint16_t(first + t[0]), b = uint16_t(first + t[1]),
                       c = uint16_t(first + t[2]);
        const float u[3] = {mesh.mapping[a].u, mesh.mapping[b].u, mesh.mapping[c].u};
        // A u span above one half means the face straddles the u = 0/1 seam, so it gets the wrap
        // bit.
        const float span = *std::max_element(u, u + 3) - *std::min_element(u, u + 3);
        addTriangle(mesh, a, b, c, material, span > 0.5f ? kEdgesVisible | kWrapU : kEdgesVisible);
    }
    // Visible from outside, or from the centre when seen from inside.
    for (size_t i = firstFace; i < mesh.faces.size(); ++i) {
        ModelFace& f = mesh.faces[i];
        const Vec3 a = mesh.vertices[f.a];
        const bool outwards =
            dot(visibleNormal(a, mesh.vertices[f.b], mesh.vertices[f.c]), a - centre) > 0;
        // Swapping b and c reverses the winding, turning the face to the wanted side.
        if (outwards == inside) std::swap(f.b, f.c);
    }
}

void faceTowards(ModelMesh& mesh, size_t firstFace, Vec3 point) {
    for (size_t i = firstFace; i < mesh.faces.size(); ++i) {
        ModelFace& f = mesh.faces[i];
        const Vec3 a = mesh.vertices[f.a];
        // point − a is tested against the visible normal, and a negative dot means the face looks
        // away from point.
        if (dot(visibleNormal(a, mesh.vertices[f.b], mesh.vertices[f.c]), point - a) < 0)
            std::swap(f.b, f.c);
    }
}

float pointedArchHeight(float span, float rise, float x) {
    const float half = span * 0.5f;
    // The arc through the springer (half, 0) and the crown (0, rise) needs radius² = centre² +
    // rise² = (half − centre)². Example: span 4, rise 3 gives centre −1.25, radius 3.25, and
    // height 3 at x = 0.
    const float centre =
        (half * half - rise * rise) / span; // the right arc's centre, from the middle
    const float radius = half - centre;
    const float dx = std::fabs(x) - centre;
    // The max keeps the root real where rounding takes the sum slightly below zero near the
    // springers.
    return std::sqrt(std::max(0.0f, radius * radius - dx * dx));
}

std::vector<Point2> pointedArch(float span, float rise, int steps) {
    std::vector<Point2> points;
    for (int i = 0; i <= steps; ++i) {
        // Even steps in angle rather than in x: the steep flanks get their share of points.
        const float a = float(i) / float(steps) * 3.14159265f;
        // x = −cos(a)·span/2 runs from −span/2 at a = 0 to +span/2 at a = π.
        const float x = -std::cos(a) * span * 0.5f;
        points.push_back({x, pointedArchHeight(span, rise, x)});
    }
    return points;
}

void addGroinVault(ModelMesh& mesh, float x0, float x1, float z0, float z1, float springY,
                   float rise, int n, int material, float texelSize) {
    const float xm = (x0 + x1) * 0.5f, zm = (z0 + z1) * 0.5f;
    const size_t first = mesh.vertices.size();
    // Seen from below: s runs towards -x, t towards +z.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // As i grows, x runs from x1 down to x0, matching the s direction named above.
            const float x = x1 + (x0 - x1) * float(i) / float(n);
            const float z = z0 + (z1 - z0) * float(j) / float(n);
            // Taking the higher of the two barrels keeps each one where it rises above the other,
            // so they meet along the bay's diagonals.
            const float h = std::max(pointedArchHeight(x1 - x0, rise, x - xm),
                                     pointedArchHeight(z1 - z0, rise, z - zm));
            addVertex(mesh, {x, springY + h, z}, {(x1 - x) / texelSize, (z - z0) / texelSize});
        }
    auto at = [&](int i, int j) { return uint16_t(first + size_t(j * (n + 1) + i)); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Split each cell along the groin line that crosses its quarter of the bay.
            if ((2 * i < n) == (2 * j < n)) {
                addTriangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), material);
                addTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1), material);
            } else {
                addTriangle(mesh, at(i, j), at(i + 1, j), at(i, j + 1), material);
                addTriangle(mesh, at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), material);
            }
        }
}

void mapPlanar(ModelMesh& mesh, size_t first, Vec3 origin, Vec3 uAxis, Vec3 vAxis, float size) {
    // The resize gives every vertex a uv slot, including meshes that had no mapping at all; slots
    // before first keep their values.
    mesh.mapping.resize(mesh.vertices.size());
    for (size_t i = first; i < mesh.vertices.size(); ++i) {
        const Vec3 d = mesh.vertices[i] - origin;
        // size is the world length of one texture repeat along each axis.
        mesh.mapping[i] = {dot(d, uAxis) / size, dot(d, vAxis) / size};
    }
}

void mapCylindrical(ModelMesh& mesh, size_t first, Vec3 centre, float uRepeat, float vSize) {
    mesh.mapping.resize(mesh.vertices.size());
    for (size_t i = first; i < mesh.vertices.size(); ++i) {
        const Vec3 d = mesh.vertices[i] - centre;
        float a = std::atan2(d.z, d.x) / kTwoPi;
        if (a < 0) a += 1.0f;
        mesh.mapping[i] = {a * uRepeat, d.y / vSize};
    }
    for (ModelFace& f : mesh.faces) {
        // Only faces whose corners are all from first on are considered for the wrap bit.
        if (f.a < first || f.b < first || f.c < first) continue;
        const float u[3] = {mesh.mapping[f.a].u, mesh.mapping[f.b].u, mesh.mapping[f.c].u};
        const float span = *std::max_element(u, u + 3) - *std::min_element(u, u + 3);
        if (span > 0.5f * uRepeat) f.flags |= kWrapU; // the face crosses the seam
    }
}

void mapBox(ModelMesh& mesh, size_t first, float size) {
    mesh.mapping.resize(mesh.vertices.size());
    // A vertex holds one uv, so axisOf records which of the six directions it was mapped under.
    std::vector<int> axisOf(mesh.vertices.size(), -1); // 0..5: the face direction a vertex took
    for (ModelFace& f : mesh.faces) {
        if (f.a < first || f.b < first || f.c < first) continue;
        const Vec3 n = visibleNormal(mesh.vertices[f.a], mesh.vertices[f.b], mesh.vertices[f.c]);
        Vec3 s, t;
        faceAxes(n, s, t);
        // The axis index is chosen with the same tie order as faceAxes.
        const int axis = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z)
                             ? (n.x > 0 ? 0 : 1)
                         : std::fabs(n.z) >= std::fabs(n.y) ? (n.z > 0 ? 2 : 3)
                                                            : (n.y > 0 ? 4 : 5);
        for (uint16_t* corner : {&f.a, &f.b, &f.c}) {
            // A vertex already mapped under another direction is copied, and this face corner is
            // pointed at the copy, so each face keeps planar coordinates of its own direction.
            if (axisOf[*corner] != -1 && axisOf[*corner] != axis) {
                mesh.vertices.push_back(mesh.vertices[*corner]);
                mesh.mapping.push_back({});
                axisOf.push_back(-1);
                *corner = uint16_t(mesh.vertices.size() - 1);
            }
            axisOf[*corner] = axis;
            const Vec3 p = mesh.vertices[*corner];
            // Coordinates are measured from the mesh's local origin, not from any face's corner.
            mesh.mapping[*corner] = {dot(p, s) / size, dot(p, t) / size};
        }
    }
}

} // namespace forge
