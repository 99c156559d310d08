#pragma once
// Loading the soundtrack's file into a ModuleRenderer, the same for every player.
//
//   loadModuleFile(dir, name, failure)   the renderer, or null with the failure's detail
//                                        ("File not found: <name>." or "Not a module: <name>
//                                        (<why>).")
//   syncNumbersOf(table)                 the distinct sync numbers of the table, sorted
#include "platform/module_renderer.h"

#include <memory>
#include <string>
#include <vector>

std::unique_ptr<ModuleRenderer> loadModuleFile(const std::string& directory, const char* name,
                                               std::string& failure);
std::vector<uint8_t> syncNumbersOf(const SyncTable& table);
