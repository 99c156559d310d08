#pragma once
// Modelling helpers for the forge's 3D scenes: surfaces added to a ModelMesh with their
// texture mapping. Every surface is a grid p(s, t), s and t in 0..1, mapped so that the
// texture reads the right way round (u to the right, v up) from the side the surface is
// visible from; `inside` turns a closed shape's visible side inwards (rooms, tunnels).
//
//   addVertex(mesh, p, uv) -> index     addTriangle(mesh, a, b, c, material, flags)
//   addQuad(mesh, p0..p3, uv0..uv3, material)  corners counter-clockwise seen from the front
//   addSurface(mesh, columns, rows, position(s, t), mapping(s, t, p), material)
//   addBox(mesh, min, max, material, texelSize, inside)   six faces, box-mapped
//   addLathe(mesh, centre, profile (radius, height)..., segments, material, uRepeat,
//            vSize, inside)               surface of revolution about the vertical through centre
//   addCylinder(...)                      a lathe of two profile points
//   addTube(mesh, ...)                    outer and inner wall and the two rings between
//   addExtrusion(mesh, profile, path, material, uSize, vSize, closedPath)
//                                          the 2D profile (x across, y up) swept along a path
//   pointedArch(span, rise, steps)         the curve of a pointed arch from the left springer to
//                                          the right one, x from -span/2, y from 0 up to rise
//   addGroinVault(mesh, x0, x1, z0, z1, springY, rise, n, material, texelSize)
//                                          the ceiling of one bay: two pointed barrels crossing
//   mapPlanar(mesh, first, origin, uAxis, vAxis, size)   u, v from the projection
//   mapCylindrical(mesh, first, centre, uRepeat, vSize)  u from the angle about the vertical,
//                                          faces across the seam get the u-wrap bit
//   mapBox(mesh, first, size)              each face planar along its dominant axis (vertices
//                                          shared across axes are split)
//   addCurtain(mesh, origin, xAxis, curve, lineY, material, texelSize)
//                                          a vertical panel in the plane through origin spanned
//                                          by xAxis and up, between the curve (plane x, y from
//                                          origin) and the level lineY: strips, one per curve
//                                          segment; visible from the side cross(up, xAxis)
//   addDisc(mesh, centre, xAxis, yAxis, radius, segments, material)
//                                          a flat disc mapped once across the whole texture,
//                                          visible from the side cross(yAxis, xAxis)
//   addSweep(mesh, profile, frames, material, uSize, vSize)
//                                          the profile along given frames (point, side, up and
//                                          the distance along the path, for u): pieces of one
//                                          long sweep share their end frames and meet exactly
//   addExtrusion(mesh, profile, path, side, ...)  the same with a fixed side axis (curves in
//                                          a plane: side is the plane's normal)
//   addGeodesicSphere(mesh, centre, radius, subdivisions, material, inside)
//                                          an icosahedron with every face split in four
//                                          `subdivisions` times, on the sphere: no vertex in
//                                          more than six faces; u the angle about the vertical
//                                          (faces across the seam get the u-wrap bit), v the
//                                          latitude from the bottom pole (0) to the top (1).
//                                          The twelve corners come first, then each round's
//                                          new vertices in the order of the faces they split
//   faceTowards(mesh, firstFace, point)    turns every face from firstFace whose visible side
//                                          looks away from point (for shapes seen from inside)
// The `first` of the mappers is the first vertex they map (the ones before keep theirs).
#include "forge/models/model.h"

#include <functional>
#include <vector>

namespace forge {

struct Point2 {
    float x = 0, y = 0;
};

uint16_t addVertex(ModelMesh& mesh, Vec3 p, Uv uv);
void addTriangle(ModelMesh& mesh, uint16_t a, uint16_t b, uint16_t c, int material,
                 uint16_t flags = kEdgesVisible);
void addQuad(ModelMesh& mesh, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Uv t0, Uv t1, Uv t2, Uv t3,
             int material);

using SurfacePosition = std::function<Vec3(float s, float t)>;
using SurfaceMapping = std::function<Uv(float s, float t, Vec3 p)>;
void addSurface(ModelMesh& mesh, int columns, int rows, const SurfacePosition& position,
                const SurfaceMapping& mapping, int material);

void addBox(ModelMesh& mesh, Vec3 min, Vec3 max, int material, float texelSize,
            bool inside = false);
void addLathe(ModelMesh& mesh, Vec3 centre, const std::vector<Point2>& profile, int segments,
              int material, float uRepeat, float vSize, bool inside = false);
void addCylinder(ModelMesh& mesh, Vec3 base, float radius, float height, int segments, int material,
                 float uRepeat, float vSize, bool inside = false);
void addTube(ModelMesh& mesh, Vec3 base, float outer, float inner, float height, int segments,
             int material, float uRepeat, float vSize);
void addExtrusion(ModelMesh& mesh, const std::vector<Point2>& profile,
                  const std::vector<Vec3>& path, int material, float uSize, float vSize,
                  bool closedPath = false);
void addExtrusion(ModelMesh& mesh, const std::vector<Point2>& profile,
                  const std::vector<Vec3>& path, Vec3 side, int material, float uSize, float vSize);
struct SweepFrame {
    Vec3 point, side, up;
    float distance = 0;
};
void addSweep(ModelMesh& mesh, const std::vector<Point2>& profile,
              const std::vector<SweepFrame>& frames, int material, float uSize, float vSize);
void addCurtain(ModelMesh& mesh, Vec3 origin, Vec3 xAxis, const std::vector<Point2>& curve,
                float lineY, int material, float texelSize);
void addDisc(ModelMesh& mesh, Vec3 centre, Vec3 xAxis, Vec3 yAxis, float radius, int segments,
             int material);
void addGeodesicSphere(ModelMesh& mesh, Vec3 centre, float radius, int subdivisions,
                       int material, bool inside = false);
void faceTowards(ModelMesh& mesh, size_t firstFace, Vec3 point);
std::vector<Point2> pointedArch(float span, float rise, int steps);
void addGroinVault(ModelMesh& mesh, float x0, float x1, float z0, float z1, float springY,
                   float rise, int n, int material, float texelSize);

void mapPlanar(ModelMesh& mesh, size_t first, Vec3 origin, Vec3 uAxis, Vec3 vAxis, float size);
void mapCylindrical(ModelMesh& mesh, size_t first, Vec3 centre, float uRepeat, float vSize);
void mapBox(ModelMesh& mesh, size_t first, float size);

// Height of a pointed arch of the given span and rise at x (|x| <= span / 2); 0 at the
// springers, `rise` at the crown.
float pointedArchHeight(float span, float rise, float x);

} // namespace forge
