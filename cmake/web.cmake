# Compiler and linker settings of the web build (Emscripten). No Emscripten port is used: they
# download their sources at build time.
set(VELMORA_WEB_DATA "" CACHE PATH "Directory holding velmora.dat and velmora.s3m for the page")
if(NOT VELMORA_WEB_DATA)
  message(FATAL_ERROR "the web build needs -DVELMORA_WEB_DATA=<a native build's data directory>")
endif()

# WebAssembly SIMD where the native build has SSE2: Emscripten maps the SSE intrinsics onto it,
# and defines __SSE2__ so the same fast paths are compiled.
add_compile_options(-msimd128 -msse2)
add_link_options(
  -sENVIRONMENT=web
  # The show's loop blocks; it gives the page its turn once per presentation.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=8MB
  -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8
  "SHELL:--preload-file ${VELMORA_WEB_DATA}/velmora.dat@/data/velmora.dat"
  "SHELL:--preload-file ${VELMORA_WEB_DATA}/velmora.s3m@/data/velmora.s3m")
