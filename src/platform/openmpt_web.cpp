// libopenmpt's C calls (web/libopenmpt/libopenmpt.h) answered by the copy of the library the
// page has loaded (Module.velmoraPage.mpt): a module handle here is that copy's own pointer.
#include <libopenmpt/libopenmpt.h>

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

// clang-format off
EM_JS(int, webMptCreate, (const void* data, size_t size), {
    return Module.velmoraPage.mpt.create(HEAPU8.subarray(data, data + size));
});
// Each library call that answers with a number, or with nothing, goes through this one bridge by
// its method name and up to two integer arguments. The page's answer comes back as a double, which
// the order, pattern, row and count calls below cast to int32_t.
EM_JS(double, webMptNumber, (int handle, const char* name, int a, int b), {
    return Module.velmoraPage.mpt.call(handle, UTF8ToString(name), a, b);
});
// The control's value crosses as an int, so openmpt_module_ctl_set_integer narrows its 64-bit
// value first.
EM_JS(void, webMptCtlInteger, (int handle, const char* ctl, int value), {
    Module.velmoraPage.mpt.ctlInteger(handle, UTF8ToString(ctl), value);
});
// out is a byte address, so out >> 1 is its index in HEAP16. The view spans 2 * count samples
// because each stereo frame holds a left and a right sample: count 512 exposes 1024 samples.
EM_JS(size_t, webMptRead, (int handle, int rate, size_t count, int16_t* out), {
    return Module.velmoraPage.mpt.read(handle, rate, count, HEAP16.subarray(out >> 1, (out >> 1) + 2 * count));
});
// clang-format on

namespace {
// The handle is the page copy's own pointer, carried in the openmpt_module* value; it is never
// dereferenced here, only passed back to the page.
int handleOf(openmpt_module* module) {
    return int(reinterpret_cast<intptr_t>(module));
}
} // namespace

// These two print and store nothing, and the create call below never calls either of them.
void openmpt_log_func_silent(const char*, void*) {}
int openmpt_error_func_store(int, void*) {
    return 0;
}

// The log and error callbacks and the initial controls are ignored. A handle of 0 means the page's
// copy could not read the data: *error becomes 1, and the message is allocated with strdup, which
// openmpt_free_string releases.
openmpt_module* openmpt_module_create_from_memory2(const void* data, size_t size,
                                                   openmpt_log_func, void*, openmpt_error_func,
                                                   void*, int* error, const char** error_message,
                                                   const openmpt_module_initial_ctl*) {
    const int handle = webMptCreate(data, size);
    if (handle == 0) {
        if (error) *error = 1;
        if (error_message) *error_message = strdup("the music library cannot read it");
        return nullptr;
    }
    return reinterpret_cast<openmpt_module*>(intptr_t(handle));
}

void openmpt_free_string(const char* text) {
    std::free(const_cast<char*>(text));
}

void openmpt_module_destroy(openmpt_module* module) {
    webMptNumber(handleOf(module), "destroy", 0, 0);
}

// Answers 1 whatever the page does with the control.
int openmpt_module_ctl_set_integer(openmpt_module* module, const char* ctl, int64_t value) {
    webMptCtlInteger(handleOf(module), ctl, int(value));
    return 1;
}

int openmpt_module_set_repeat_count(openmpt_module* module, int32_t count) {
    webMptNumber(handleOf(module), "set_repeat_count", count, 0);
    return 1;
}

int openmpt_module_set_render_param(openmpt_module* module, int param, int32_t value) {
    webMptNumber(handleOf(module), "set_render_param", param, value);
    return 1;
}

double openmpt_module_get_duration_seconds(openmpt_module* module) {
    return webMptNumber(handleOf(module), "get_duration_seconds", 0, 0);
}

size_t openmpt_module_read_interleaved_stereo(openmpt_module* module, int32_t rate, size_t count,
                                              int16_t* out) {
    return webMptRead(handleOf(module), rate, count, out);
}

int32_t openmpt_module_get_current_order(openmpt_module* module) {
    return int32_t(webMptNumber(handleOf(module), "get_current_order", 0, 0));
}

int32_t openmpt_module_get_current_pattern(openmpt_module* module) {
    return int32_t(webMptNumber(handleOf(module), "get_current_pattern", 0, 0));
}

int32_t openmpt_module_get_current_row(openmpt_module* module) {
    return int32_t(webMptNumber(handleOf(module), "get_current_row", 0, 0));
}

int32_t openmpt_module_get_num_orders(openmpt_module* module) {
    return int32_t(webMptNumber(handleOf(module), "get_num_orders", 0, 0));
}

int32_t openmpt_module_get_order_pattern(openmpt_module* module, int32_t order) {
    return int32_t(webMptNumber(handleOf(module), "get_order_pattern", order, 0));
}

double openmpt_module_set_position_order_row(openmpt_module* module, int32_t order, int32_t row) {
    return webMptNumber(handleOf(module), "set_position_order_row", order, row);
}
