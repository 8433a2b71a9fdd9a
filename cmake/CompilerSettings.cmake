# Flags shared by every target. The chain's written evaluation order is its
# behaviour, so floating point must stay strict IEEE double everywhere:
# no contraction into fused multiply-add, no fast-math reassociation, and SSE2
# instead of x87 extended precision on 32-bit x86.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Compiler flags only: a Windows build also compiles resource scripts.
set(korvane_cxx "$<COMPILE_LANGUAGE:CXX>")
add_compile_options("$<${korvane_cxx}:-Wall;-Wextra;-ffp-contract=off;-fno-fast-math>")
# The presets that CI runs turn warnings into errors; the release preset,
# which users build with whatever compiler they have, does not.
option(KORVANE_WERROR "Treat compiler warnings as errors" OFF)
if(KORVANE_WERROR)
  add_compile_options("$<${korvane_cxx}:-Werror>")
endif()
# The engine's vector types (GCC vector extensions) pass only between inline
# functions of one translation unit, never across a library boundary, so
# GCC's note that their calling convention depends on the target is noise.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("$<${korvane_cxx}:-Wno-psabi>")
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64)$")
  add_compile_options("$<${korvane_cxx}:-msse2;-mfpmath=sse>")
endif()

# GCC cannot realign the stack of 64-bit Windows functions for 32- and
# 64-byte vector spills and still emits aligned moves for them; the
# assembler turns every aligned vector move into an unaligned one, which
# costs nothing on aligned data and cannot fault on misaligned data.
if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_compile_options("$<${korvane_cxx}:-Wa,-muse-unaligned-vector-move>")
endif()

option(KORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KORVANE_SANITIZE)
  add_compile_options("$<${korvane_cxx}:-fsanitize=address,undefined;-fno-sanitize-recover=all;-fno-omit-frame-pointer>")
  add_link_options(-fsanitize=address,undefined)
endif()

option(KORVANE_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(KORVANE_SANITIZE_THREAD)
  add_compile_options("$<${korvane_cxx}:-fsanitize=thread;-fno-omit-frame-pointer>")
  add_link_options(-fsanitize=thread)
endif()
