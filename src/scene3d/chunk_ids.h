#pragma once
// The chunk ids of the 3DS format's vocabulary, shared by the show's reader and the forge's
// writer. No dependencies beyond <cstdint>. Every chunk starts with a 6-byte header: u16 id,
// u32 length (header included), little-endian.

#include <cstdint>

namespace chunk3ds {

inline constexpr std::uint16_t RgbFloat = 0x0010;
inline constexpr std::uint16_t RgbByte = 0x0011;
inline constexpr std::uint16_t Project = 0xC23D;
inline constexpr std::uint16_t MaterialLibrary = 0x3DAA;
inline constexpr std::uint16_t Main = 0x4D4D;
inline constexpr std::uint16_t ObjectMesh = 0x3D3D;
inline constexpr std::uint16_t BackgroundColor = 0x1200;
inline constexpr std::uint16_t AmbientColor = 0x2100; // the scene's ambient colour
inline constexpr std::uint16_t ObjectBlock = 0x4000;
inline constexpr std::uint16_t TriMesh = 0x4100;
inline constexpr std::uint16_t VertexList = 0x4110;
inline constexpr std::uint16_t FaceList = 0x4120;
inline constexpr std::uint16_t FaceMaterial = 0x4130;
inline constexpr std::uint16_t MappingsList = 0x4140;
inline constexpr std::uint16_t Smoothings = 0x4150;
inline constexpr std::uint16_t Matrix = 0x4160;
inline constexpr std::uint16_t Light = 0x4600;
inline constexpr std::uint16_t Spotlight = 0x4610;
inline constexpr std::uint16_t Camera = 0x4700;
inline constexpr std::uint16_t Hierarchy = 0x4F00;
inline constexpr std::uint16_t ViewportInfo = 0x7001;
inline constexpr std::uint16_t Material = 0xAFFF;
inline constexpr std::uint16_t MaterialName = 0xA000;
inline constexpr std::uint16_t MaterialAmbientColor = 0xA010; // a material's ambient colour
inline constexpr std::uint16_t DiffuseColor = 0xA020;
inline constexpr std::uint16_t SpecularColor = 0xA030;
inline constexpr std::uint16_t TextureMap = 0xA200;
inline constexpr std::uint16_t BumpMap = 0xA230;
inline constexpr std::uint16_t MapFilename = 0xA300;
inline constexpr std::uint16_t KeyframerData = 0xB000;
inline constexpr std::uint16_t TransparentMat = 0xA050;
inline constexpr std::uint16_t TwoSidedMat = 0xA081;
inline constexpr std::uint16_t AmbientKey = 0xB001;
inline constexpr std::uint16_t TrackInfo = 0xB002;
inline constexpr std::uint16_t Frames = 0xB008;
inline constexpr std::uint16_t TrackObjName = 0xB010;
inline constexpr std::uint16_t PivotPoint = 0xB013;
inline constexpr std::uint16_t PositionKeys = 0xB020;
inline constexpr std::uint16_t RotationKeys = 0xB021;
inline constexpr std::uint16_t ScaleKeys = 0xB022;
inline constexpr std::uint16_t ObjectNumber = 0xB030;
inline constexpr std::uint16_t CameraTrack = 0xB003;
inline constexpr std::uint16_t CameraTargetTrack = 0xB004;
inline constexpr std::uint16_t PointlightTrack = 0xB005;
inline constexpr std::uint16_t PointlightTargetTrack = 0xB006;
inline constexpr std::uint16_t SpotlightTrack = 0xB007;
inline constexpr std::uint16_t FovTrack = 0xB023;
inline constexpr std::uint16_t RollTrack = 0xB024;

// The bytes of a chunk header: u16 id then u32 length.
inline constexpr std::uint32_t HeaderSize = 6;

// Face flags bits the reader uses: the u and v texture coordinates of the face wrap around.
inline constexpr std::uint16_t FaceWrapU = 0x08;
inline constexpr std::uint16_t FaceWrapV = 0x10;

} // namespace chunk3ds
