#pragma once
// Web build only: what the show's page offers its tests.
//
//   webMarkMoment(label)   the page hashes the canvas as it is now (the frame just presented)
//                          and keeps the hash under `label`
//   webPartStarted(name)   the first step of a part (a scene's name, or "EndPart") has just
//                          been presented
void webMarkMoment(const char* label);
void webPartStarted(const char* name);
