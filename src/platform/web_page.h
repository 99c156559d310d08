#pragma once
// Web build only: what the show's page offers its tests.
//
//   webMarkMoment(label)   the page hashes the canvas as it is now (the frame just presented)
//                          and keeps the hash under `label`
void webMarkMoment(const char* label);
