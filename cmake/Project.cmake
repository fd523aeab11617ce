# Shared build settings: warnings, sanitizers, third-party packages and the library helper.

add_compile_options(-Wall -Wextra)

if(ENABLE_SANITIZERS)
  # float-cast-overflow is not part of GCC's "undefined" group: a float that is NaN or out of range
  # turned into an integer is undefined too, so it is named.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BUILD_FUZZERS needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(GLEW REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(GLU_LIBRARY GLU REQUIRED)

# One static library per folder: every .cpp or .c directly inside each folder named in DIRS
# (relative to the calling CMakeLists.txt). New files join by being added; no list to edit.
# A source file anywhere below the calling folder whose own folder is not named in DIRS stops the
# configuration, so a new subfolder is never left out silently.
function(quell_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;SYSTEM_INCLUDES" ${ARGN})
  set(sources)
  set(listed)
  foreach(dir IN LISTS ARG_DIRS)
    get_filename_component(full ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND listed ${full})
    file(GLOB found CONFIGURE_DEPENDS ${full}/*.cpp ${full}/*.c)
    list(APPEND sources ${found})
  endforeach()
  file(GLOB_RECURSE everything CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(file IN LISTS everything)
    get_filename_component(folder ${file} DIRECTORY)
    if(NOT folder IN_LIST listed)
      message(FATAL_ERROR "${file} is in no folder that library ${name} builds: add its folder to DIRS")
    endif()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    target_include_directories(${name} SYSTEM PUBLIC ${ARG_SYSTEM_INCLUDES})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    target_include_directories(${name} SYSTEM INTERFACE ${ARG_SYSTEM_INCLUDES})
  endif()
endfunction()

# The single-file image library is third-party code we do not maintain. Its memory safety stays
# under AddressSanitizer everywhere; only the arithmetic checks (shifts, signed overflow, float
# conversion, memcpy of zero bytes from null) are left out for the files that compile it, since
# they flag behaviour its decoders rely on rather than faults in our use of it. Call it from the
# folder whose library compiles the file.
function(quell_third_party_sources)
  if(ENABLE_SANITIZERS OR BUILD_FUZZERS)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=shift,signed-integer-overflow,float-cast-overflow,nonnull-attribute")
  endif()
endfunction()
