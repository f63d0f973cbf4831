# Cross build for 32-bit Windows: the logic as a static library for white-box
# Wine tests, nuv.dll as it ships, the stand-in host nuvhost.exe, the Wine test
# programs and their helpers, and the install folder build/dist.
enable_language(RC)

set(NUV_DIST_DIR ${CMAKE_BINARY_DIR}/../dist CACHE PATH "Folder that receives what a user installs")
set(NUV_WINE_TIMEOUT 120 CACHE STRING "Seconds one Wine test may run")
find_program(NUV_WINE wine)
find_program(NUV_PYTHON python3 REQUIRED)

# Everything lands in one folder, so every test finds nuv.dll, nuvhost.exe and
# the helper programs beside itself.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The flags the product is compiled with, in the library and in the DLL alike.
# No static constructors, exceptions or thread-safe statics: the DLL has no
# C runtime start-up and no C++ runtime. No -fdata-sections: with it the
# zero-filled task tables land in .data and would be stored in the file.
# Floating point in SSE2 registers, as on x86-64: the x87 unit would compute
# the preview's scale in extended precision and truncate differently.
set(NUV_PRODUCT_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -ffunction-sections -Os -msse2 -mfpmath=sse)

# White-box tests link this and call internal functions against the real
# window system.
add_library(nuvlogic STATIC ${NUV_CORE_SOURCES})
target_include_directories(nuvlogic PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(nuvlogic PRIVATE ${NUV_WARNINGS} ${NUV_PRODUCT_FLAGS})
target_link_libraries(nuvlogic PUBLIC user32 gdi32 version kernel32)

# nuv.dll: the same sources, without the mingw start-up code. DllMain is the
# entry point; the imports are exactly the libraries named here.
add_library(nuv SHARED ${NUV_CORE_SOURCES}
  ${CMAKE_SOURCE_DIR}/host/dll/nuv.def
  ${CMAKE_SOURCE_DIR}/host/dll/nuv.rc)
set_target_properties(nuv PROPERTIES PREFIX "" OUTPUT_NAME nuv SUFFIX ".dll")
target_include_directories(nuv PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(nuv PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${NUV_WARNINGS} ${NUV_PRODUCT_FLAGS}>)
target_link_options(nuv PRIVATE -nostdlib -nostartfiles -static-libgcc
  -Wl,-e,_DllMain@12 -Wl,--gc-sections -Wl,--disable-stdcall-fixup -s)
# An import library adds an import only for the functions actually called, so
# CMake's default Windows libraries add nothing; the image check proves it.
target_link_libraries(nuv PRIVATE -lkernel32 -luser32 -lgdi32 -lversion -lmsvcrt -lgcc)

# The same image without the mask key (hooks/wine/no_mask.cpp instead of
# hooks/mask.cpp), for the Wine test that shows what the mask key prevents.
set(NUV_NOMASK_SOURCES ${NUV_CORE_SOURCES})
list(REMOVE_ITEM NUV_NOMASK_SOURCES ${CMAKE_SOURCE_DIR}/hooks/mask.cpp)
add_library(nuv_nomask SHARED ${NUV_NOMASK_SOURCES} ${CMAKE_SOURCE_DIR}/hooks/wine/no_mask.cpp
  ${CMAKE_SOURCE_DIR}/host/dll/nuv.def
  ${CMAKE_SOURCE_DIR}/host/dll/nuv.rc)
set_target_properties(nuv_nomask PROPERTIES PREFIX "" OUTPUT_NAME nuv_nomask SUFFIX ".dll")
target_include_directories(nuv_nomask PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(nuv_nomask PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${NUV_WARNINGS} ${NUV_PRODUCT_FLAGS}>)
target_link_options(nuv_nomask PRIVATE -nostdlib -nostartfiles -static-libgcc
  -Wl,-e,_DllMain@12 -Wl,--gc-sections -Wl,--disable-stdcall-fixup -s)
target_link_libraries(nuv_nomask PRIVATE -lkernel32 -luser32 -lgdi32 -lversion -lmsvcrt -lgcc)

# The stand-in host: an ordinary console program with the full C runtime,
# linked statically so it runs without any mingw DLL.
add_executable(nuvhost ${CMAKE_SOURCE_DIR}/host/nuvhost/nuvhost.cpp)
target_include_directories(nuvhost PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(nuvhost PRIVATE ${NUV_WARNINGS})
target_link_options(nuvhost PRIVATE -static)
target_link_libraries(nuvhost PRIVATE kernel32 user32)

# The demo (tools/demo runs it): a program that drives the plug-in among
# sample windows of its own, and a second application beside it.
foreach(name nuvdemo nuvdemo_mail)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/host/demo/${name}.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${NUV_WARNINGS})
  target_link_options(${name} PRIVATE -static)
  target_link_libraries(${name} PRIVATE kernel32 user32 gdi32)
endforeach()
add_dependencies(nuvdemo nuvdemo_mail dist)

# The conformance cases run in every Wine test program that wants them.
file(GLOB NUV_CONFORMANCE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/conformance/*.cpp)
if(NUV_CONFORMANCE_SOURCES)
  add_library(nuvconformance OBJECT ${NUV_CONFORMANCE_SOURCES})
  target_include_directories(nuvconformance PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(nuvconformance PRIVATE ${NUV_WARNINGS})
endif()

# The install folder: what a user copies into the host's plug-in folder.
add_custom_target(dist ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NUV_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:nuv> $<TARGET_FILE:nuvhost>
          ${CMAKE_SOURCE_DIR}/settings/nuv.ini ${NUV_DIST_DIR}
  DEPENDS nuv nuvhost ${CMAKE_SOURCE_DIR}/settings/nuv.ini
  COMMENT "Filling ${NUV_DIST_DIR}")

# The native 64-bit helper program of the Wine tier's 64-bit prefix, built
# with the x86_64 cross compiler beside the 32-bit test programs.
find_program(NUV_CXX64 x86_64-w64-mingw32-g++ REQUIRED)
set(NUV_WINDOW64_SOURCES ${CMAKE_SOURCE_DIR}/platform/wine64/window64.cpp
    ${CMAKE_SOURCE_DIR}/platform/wine64/window64.h
    ${CMAKE_SOURCE_DIR}/platform/wine/helper_window.h)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/window64.exe
  COMMAND ${NUV_CXX64} -O2 -s -Wall -Wextra -Wno-unused-parameter -static -I${CMAKE_SOURCE_DIR}
          -o ${CMAKE_BINARY_DIR}/window64.exe ${CMAKE_SOURCE_DIR}/platform/wine64/window64.cpp
  DEPENDS ${NUV_WINDOW64_SOURCES}
  COMMENT "Building the 64-bit helper window64.exe")
add_custom_target(window64 ALL DEPENDS ${CMAKE_BINARY_DIR}/window64.exe)

# A dwmapi.dll of no use but its mark, which the system-folder test places
# beside a host program; in a folder of its own, so no other program sees it.
add_library(planted_dwmapi SHARED ${CMAKE_SOURCE_DIR}/host/wine/planted/dwmapi.cpp)
set_target_properties(planted_dwmapi PROPERTIES PREFIX "" OUTPUT_NAME dwmapi SUFFIX ".dll"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted)
target_compile_options(planted_dwmapi PRIVATE ${NUV_WARNINGS})
target_link_options(planted_dwmapi PRIVATE -static -Wl,--kill-at)

# Wine programs: <dir>/wine/*_test.cpp are tests, <dir>/wine/*_helper.cpp
# helper programs the tests start.
set(NUV_WINE_TESTS)
set(NUV_WINE_HELPERS)
foreach(dir ${NUV_SUBSYSTEMS} platform)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/wine/*_test.cpp)
  list(APPEND NUV_WINE_TESTS ${found})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/wine/*_helper.cpp)
  list(APPEND NUV_WINE_HELPERS ${found})
endforeach()

function(nuv_wine_program source)
  get_filename_component(name ${source} NAME_WE)
  if(TARGET ${name})
    message(FATAL_ERROR "Two Wine programs are named ${name}: ${source}")
  endif()
  add_executable(${name} ${source})
  # A program's resources, beside its source as <name>.rc.
  get_filename_component(folder ${source} DIRECTORY)
  if(EXISTS ${folder}/${name}.rc)
    target_sources(${name} PRIVATE ${folder}/${name}.rc)
  endif()
  if(NUV_CONFORMANCE_SOURCES)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:nuvconformance>)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${NUV_WARNINGS})
  target_link_options(${name} PRIVATE -static)
  target_link_libraries(${name} PRIVATE nuvlogic user32 gdi32 version kernel32)
  # The accessibility cases and tests call oleacc, ole32 and oleaut32 directly.
  target_link_libraries(${name} PRIVATE oleacc ole32 oleaut32)
  # A test may start nuv.dll, nuvhost.exe or any helper: build them first.
  add_dependencies(${name} nuv nuv_nomask nuvhost dist window64 planted_dwmapi)
  set(NUV_LAST_PROGRAM ${name} PARENT_SCOPE)
endfunction()

set(NUV_HELPER_TARGETS)
foreach(source ${NUV_WINE_HELPERS})
  nuv_wine_program(${source})
  list(APPEND NUV_HELPER_TARGETS ${NUV_LAST_PROGRAM})
endforeach()

# <dir>/wine/*_bench.cpp: benchmark programs on the real window system, built
# beside the tests and run by `make bench-wine`, never by ctest.
set(NUV_WINE_BENCHES)
foreach(dir ${NUV_SUBSYSTEMS} platform)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/wine/*_bench.cpp)
  list(APPEND NUV_WINE_BENCHES ${found})
endforeach()
foreach(source ${NUV_WINE_BENCHES})
  nuv_wine_program(${source})
endforeach()

foreach(source ${NUV_WINE_TESTS})
  nuv_wine_program(${source})
  if(NUV_HELPER_TARGETS)
    add_dependencies(${NUV_LAST_PROGRAM} ${NUV_HELPER_TARGETS})
  endif()
  add_test(NAME ${NUV_LAST_PROGRAM}
           COMMAND ${NUV_WINE} $<TARGET_FILE:${NUV_LAST_PROGRAM}>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${NUV_LAST_PROGRAM} PROPERTIES TIMEOUT ${NUV_WINE_TIMEOUT}
                       FAIL_REGULAR_EXPRESSION "Test failed:")
endforeach()

# The shipped image, checked from its bytes: PE32 i386, the six exports, the
# allowed imports, file version 1.0.0.1, size.
add_test(NAME nuv_image_check
         COMMAND ${NUV_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check-image ${NUV_DIST_DIR}/nuv.dll)
# The check must also see a wrong image: nuvhost.exe is no plug-in DLL.
add_test(NAME nuv_image_check_rejects_exe
         COMMAND ${NUV_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check-image ${NUV_DIST_DIR}/nuvhost.exe)
set_tests_properties(nuv_image_check_rejects_exe PROPERTIES WILL_FAIL TRUE)
