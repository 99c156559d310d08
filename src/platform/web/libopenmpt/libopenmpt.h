#pragma once
// The part of libopenmpt's C interface the show uses, for the web build: there the library is
// the copy the page loads for its music player (web/velmora-page.js), and these calls reach it
// through openmpt_web.cpp. Same names, same meanings as the library's own header.
#include <cstddef>
#include <cstdint>

struct openmpt_module;
struct openmpt_module_initial_ctl;
using openmpt_log_func = void (*)(const char* message, void* user);
using openmpt_error_func = int (*)(int error, void* user);

void openmpt_log_func_silent(const char* message, void* user);
int openmpt_error_func_store(int error, void* user);

constexpr int OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL = 1;
constexpr int OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH = 3;

openmpt_module* openmpt_module_create_from_memory2(const void* data, size_t size,
                                                   openmpt_log_func logfunc, void* loguser,
                                                   openmpt_error_func errfunc, void* erruser,
                                                   int* error, const char** error_message,
                                                   const openmpt_module_initial_ctl* ctls);
void openmpt_module_destroy(openmpt_module* module);
void openmpt_free_string(const char* text);
int openmpt_module_ctl_set_integer(openmpt_module* module, const char* ctl, int64_t value);
int openmpt_module_set_repeat_count(openmpt_module* module, int32_t count);
int openmpt_module_set_render_param(openmpt_module* module, int param, int32_t value);
double openmpt_module_get_duration_seconds(openmpt_module* module);
size_t openmpt_module_read_interleaved_stereo(openmpt_module* module, int32_t rate, size_t count,
                                              int16_t* interleaved_stereo);
int32_t openmpt_module_get_current_order(openmpt_module* module);
int32_t openmpt_module_get_current_pattern(openmpt_module* module);
int32_t openmpt_module_get_current_row(openmpt_module* module);
int32_t openmpt_module_get_num_orders(openmpt_module* module);
int32_t openmpt_module_get_order_pattern(openmpt_module* module, int32_t order);
double openmpt_module_set_position_order_row(openmpt_module* module, int32_t order, int32_t row);
