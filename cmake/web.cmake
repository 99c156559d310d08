# Compiler and linker settings of the web build (Emscripten). No Emscripten port is used: they
# download their sources at build time.
set(VELMORA_WEB_DATA "" CACHE PATH
    "Directory holding velmora.dat, velmora.s3m and velmora-timeline.txt for the page")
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
  # Asyncify instruments every function that makes an indirect call, as one might reach the
  # yield; these never do (drawing, ray tracing, allocation), and run many times a frame.
  "-sASYNCIFY_REMOVE=@${CMAKE_CURRENT_LIST_DIR}/asyncify-remove.txt"
  # Binaryen inlines every function with one caller, whatever its size: the whole setup of the
  # show became one 48 KB function on the stack at every presentation (Asyncify unwinds and
  # rewinds it there), which the browser then optimised for 0.8 s on another core while the
  # show began. Only small functions with one caller are inlined.
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=500
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=8MB
  -sEXIT_RUNTIME=1
  # A factory (createVelmora) rather than one global instance: "Watch again" runs a fresh one.
  -sMODULARIZE=1 -sEXPORT_NAME=createVelmora
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8
  "SHELL:--preload-file ${VELMORA_WEB_DATA}/velmora.dat@/data/velmora.dat"
  "SHELL:--preload-file ${VELMORA_WEB_DATA}/velmora.s3m@/data/velmora.s3m"
  # Where each part starts in the music: Right and Left jump by it, as natively.
  "SHELL:--preload-file ${VELMORA_WEB_DATA}/velmora-timeline.txt@/data/velmora-timeline.txt")
