# Native build: the logic against the simulated desktop, unit tests and
# benchmarks. NUV_SANITIZE=ON builds everything with ASan and UBSan.
option(NUV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(NUV_BENCHMARKS "Build the benchmarks" ON)

if(NUV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(GTest REQUIRED)

file(GLOB NUV_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_library(nuvsim STATIC ${NUV_SIM_SOURCES})
target_include_directories(nuvsim PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(nuvsim PRIVATE ${NUV_WARNINGS})

# The product code is built as it ships: no exceptions, no RTTI.
add_library(nuvcore STATIC ${NUV_CORE_SOURCES})
target_include_directories(nuvcore PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(nuvcore PRIVATE ${NUV_WARNINGS} -fno-exceptions -fno-rtti)
target_link_libraries(nuvcore PUBLIC nuvsim)

set(NUV_TEST_SOURCES)
foreach(dir ${NUV_SUBSYSTEMS} platform)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
  list(APPEND NUV_TEST_SOURCES ${found})
endforeach()
add_executable(nuv_tests ${NUV_TEST_SOURCES})
target_compile_options(nuv_tests PRIVATE ${NUV_WARNINGS})
target_link_libraries(nuv_tests PRIVATE nuvcore nuvsim GTest::gtest GTest::gtest_main)
include(GoogleTest)
gtest_discover_tests(nuv_tests DISCOVERY_TIMEOUT 60)

if(NUV_BENCHMARKS AND NOT NUV_SANITIZE)
  find_package(benchmark REQUIRED)
  set(NUV_BENCH_SOURCES)
  foreach(dir ${NUV_SUBSYSTEMS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/bench/*.cpp)
    list(APPEND NUV_BENCH_SOURCES ${found})
  endforeach()
  if(NUV_BENCH_SOURCES)
    add_executable(nuv_bench ${NUV_BENCH_SOURCES})
    target_compile_options(nuv_bench PRIVATE ${NUV_WARNINGS})
    target_link_libraries(nuv_bench PRIVATE nuvcore nuvsim benchmark::benchmark benchmark::benchmark_main)
  endif()
endif()
